// SPDX-License-Identifier: MIT
// Narrow views of the program's one Settings object, for modules that need only a part of the
// user settings: each view shows what its module reads and offers only the changes that module
// makes. A view refers to the settings object (it always shows the current values) and must not
// outlive it. Nothing in a view reaches the directory password or the network setup.
#pragma once

#include "shell/settings/settings.h"

#include <string>

namespace dm::settings {

// What a memo window reads: its display and typing defaults, the date and time formats, and the
// memo lock (the user's ID and password); the one change it makes is turning UseKey on.
class MemoWindowView {
public:
    explicit MemoWindowView(Settings& settings) : m_s(settings) {}

    bool showTitle() const { return m_s.showTitle; }
    bool hideBorder() const { return m_s.hideBorder; } // inactive memos drop their raised frame
    bool showScrollBar() const { return m_s.showScrollBar; }
    const CfxLogFont& font() const { return m_s.font; }
    uint32_t textColour() const { return m_s.defTextColor; } // COLORREF
    int newMemoWidth() const { return m_s.initMemoWidth; }
    int newMemoHeight() const { return m_s.initMemoHeight; }
    int dateFormat() const { return m_s.dateFormat; }
    int timeFormat() const { return m_s.timeFormat; }

    const std::string& id() const { return m_s.id; }
    const std::string& passKey() const { return m_s.passKey; } // scrambled
    bool useKey() const { return m_s.useKey; }
    void turnOnUseKey() { m_s.useKey = true; } // the user agreed to lock memos with the password
    bool useKeyRec() const { return m_s.useKeyRec; }

private:
    Settings& m_s;
};

// What the memo listener answers status queries with: absence mode and its text.
class AbsenceView {
public:
    explicit AbsenceView(const Settings& settings) : m_s(settings) {}
    bool absent() const { return m_s.sleep; }
    const std::string& text() const { return m_s.sleepText; } // UTF-8

private:
    const Settings& m_s;
};

} // namespace dm::settings
