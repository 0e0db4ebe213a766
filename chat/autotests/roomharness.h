// SPDX-License-Identifier: MIT
// A room in memory: one ChatHost and any number of ChatClient endpoints (or raw byte writers),
// bytes carried between them as a driver carries them, and everything each client heard kept.
#pragma once

#include "chat/client.h"
#include "chat/host.h"

#include <deque>
#include <memory>
#include <string>

namespace dm::chat::test {

class RoomHarness {
public:
    struct Peer {
        uint64_t id = 0;
        std::unique_ptr<ChatClient> client; // null for a raw connection
        std::vector<ClientEvent> events;
        std::string received; // raw connections: every byte the host sent
        bool reading = true;  // false: this desktop stopped reading its socket
        bool closed = false;
    };

    explicit RoomHarness(std::string hostName = "하늘", HostLimits limits = {}) : host(std::move(hostName), limits) {}

    // A desktop at `address` joins with `me` (its address field as the desktop claims it).
    Peer& join(const std::string& address, Identity me, std::optional<FaceImage> face = std::nullopt) {
        Peer& p = add(address);
        p.client = std::make_unique<ChatClient>(std::move(me), std::move(face));
        p.client->start();
        pump();
        return p;
    }
    // A connection that writes whatever bytes a test gives it.
    Peer& raw(const std::string& address) {
        Peer& p = add(address);
        pump();
        return p;
    }
    void send(Peer& p, std::string_view bytes) {
        host.receive(p.id, bytes);
        pump();
    }
    // The peer's socket breaks (or it closes) without a word.
    void abort(Peer& p) {
        if (p.closed) return;
        p.closed = true;
        host.connectionLost(p.id);
        if (p.client) p.client->connectionLost();
        pump();
    }

    // Carries bytes both ways until nothing moves.
    void pump() {
        for (bool moved = true; moved;) {
            moved = false;
            for (auto& p : peers) {
                if (p->closed || !p->client) continue;
                if (std::string out = p->client->takeOutput(); !out.empty()) {
                    host.receive(p->id, out);
                    moved = true;
                }
                if (p->client->closeWanted()) { // the client closes after its last words
                    p->closed = true;
                    host.connectionLost(p->id);
                    moved = true;
                }
            }
            for (uint64_t id : host.takeTouched()) {
                Peer* p = byId(id);
                if (!p || p->closed) continue;
                moved = true;
                if (!p->reading) continue;
                const std::string out(host.pending(id));
                host.sent(id, out.size());
                if (p->client)
                    p->client->receive(out);
                else
                    p->received += out;
                if (host.closing(id) && host.pending(id).empty()) {
                    p->closed = true;
                    if (p->client) p->client->connectionLost();
                    host.connectionLost(id);
                }
            }
            for (auto& p : peers)
                if (p->client)
                    for (ClientEvent& e : p->client->takeEvents()) p->events.push_back(std::move(e));
            for (HostEvent& e : host.takeEvents()) events.push_back(std::move(e));
        }
    }

    // What a peer heard of one kind, in order.
    static std::vector<ClientEvent> heard(const Peer& p, ClientEvent::Kind kind) {
        std::vector<ClientEvent> out;
        for (const ClientEvent& e : p.events)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    static std::vector<std::string> notices(const Peer& p) {
        std::vector<std::string> out;
        for (const ClientEvent& e : heard(p, ClientEvent::Kind::Notice)) out.push_back(e.text);
        return out;
    }

    ChatHost host;
    std::deque<std::unique_ptr<Peer>> peers;
    std::vector<HostEvent> events;

private:
    Peer& add(const std::string& address) {
        auto p = std::make_unique<Peer>();
        p->id = host.accept(address);
        peers.push_back(std::move(p));
        return *peers.back();
    }
    Peer* byId(uint64_t id) {
        for (auto& p : peers)
            if (p->id == id) return p.get();
        return nullptr;
    }
};

} // namespace dm::chat::test
