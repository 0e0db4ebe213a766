// SPDX-License-Identifier: MIT
// A fresh device with memos written as the handheld writes them, and a session driven through
// plain stand-ins for the text view and the window.
#pragma once

#include "device/memoutil/vmcformat.h"
#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/device/deviceroot.h"
#include "pocket/core/memolist.h"
#include "pocket/core/session.h"
#include "testsupport/devicetestroot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dm::pocket::test {

// The text view as a plain string: the body is kept as it was given.
class FakeEditor : public TextEditor {
public:
    void load(std::string_view body) override {
        text = std::string(body);
        modified = false;
        ++loads;
    }
    bool isModified() const override { return modified; }
    void setModified(bool m) override { modified = m; }
    std::string saveBody() override { return text; }
    std::u16string plainText() const override { return cp949::utf8ToUtf16(text); }
    TextSelection selection() const override { return sel; }
    void setSelection(TextSelection s) override { sel = s; }
    int32_t scrollPos() const override { return scroll; }
    void setScrollPos(int32_t pos) override { scroll = pos; }
    void setZoom(int percent) override { zoom = percent; }

    // The user types: the text changes and the view marks itself modified.
    void type(const std::string& t) {
        text = t;
        modified = true;
    }

    std::string text;
    bool modified = false;
    TextSelection sel;
    int32_t scroll = 0;
    int zoom = 0;
    int loads = 0;
};

class FakeDisplay : public SessionDisplay {
public:
    enum class View { None, Empty, Text, Drawing };
    void showNothing() override { view = View::Empty; }
    void showText(uint32_t bg) override {
        view = View::Text;
        background = bg;
    }
    void showDrawing(uint32_t bg) override {
        view = View::Drawing;
        background = bg;
    }
    void setBackground(uint32_t bg) override { background = bg; }
    void drawingChanged() override { ++repaints; }
    void titleChanged(const std::string& t) override { title = t; }
    void memoSetChanged() override { ++countNotices; }

    View view = View::None;
    uint32_t background = 0;
    std::string title;
    int repaints = 0;
    int countNotices = 0;
};

class PocketFixture : public ::testing::Test {
protected:
    void SetUp() override { Sync_InitInfo(); }

    static std::u16string memoPath(const std::string& name) {
        return std::u16string(__szMemoDesktopPath) + cp949::utf8ToUtf16(name);
    }
    static std::filesystem::path host(const std::u16string& devicePath) { return device::hostPath(devicePath); }
    static std::filesystem::path markerOf(const std::u16string& memo) {
        char16_t out[VMCE_MAX_PATH];
        EXPECT_TRUE(Sync_GetSyncFile(memo.c_str(), out));
        return host(out);
    }
    static std::filesystem::path statusOf(const std::u16string& memo) {
        char16_t out[VMCE_MAX_PATH];
        EXPECT_TRUE(Sync_GetStatusPDAFile(memo.c_str(), out));
        return host(out);
    }
    static std::string contentOf(const std::filesystem::path& file) {
        std::string bytes;
        return readWholeFile(file, bytes) ? bytes : "<missing>";
    }

    // Writes a memo through memoutil (memo file, status file, marker); returns its device path.
    static std::u16string writeMemo(const std::string& name, uint8_t kind, const std::string& body,
                                    uint32_t colour = 0, int32_t zoom = 100) {
        const std::u16string path = memoPath(name);
        HeaderPtr header{VMF_NewHeader(path.c_str())};
        header->attr.kind = uint32_t(kind) << 8;
        header->attr.colour = colour;
        header->ext.extSignature = memoutil::kExtSignature;
        header->ext.extSize = memoutil::kExtensionSize;
        header->zoom = zoom;
        EXPECT_TRUE(VMF_WriteFile(header.get(), reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size())));
        return path;
    }

    // The body of a memo file as memoutil reads it.
    static std::string bodyOf(const std::u16string& memo) {
        HeaderPtr header{VMF_ReadHeader(memo.c_str())};
        if (!header) return "<no memo>";
        uint32_t length = 0;
        uint8_t* body = VMF_ReadBody(header.get(), length);
        std::string out(reinterpret_cast<const char*>(body), length);
        VMF_FreeBody(body);
        return out;
    }

    // Moves a file's modification time back, so that a later write is seen as a change.
    static void age(const std::filesystem::path& file) {
        std::error_code ec;
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file, ec) - std::chrono::hours(1), ec);
    }

    dm::test::DeviceTestRoot m_root;
};

} // namespace dm::pocket::test
