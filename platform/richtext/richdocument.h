// SPDX-License-Identifier: MIT
// The rich text of a memo body as plain data: paragraphs of formatted runs. The RTF reader
// produces it, the RTF writer consumes it, and the Qt bridge maps it onto QTextDocument, so the
// format code stays free of Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dm::richtext {

// Inside run text a tab is U+0009 and a line break inside a paragraph ("\line") is U+2028.
constexpr char16_t kLineSeparator = 0x2028;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct CharFormat {
    std::string fontName; // UTF-8 face name; empty = the document's default face
    // The face's character set as the RTF it came from named it ("\fcharsetN"): text is written
    // in its code page. -1 = none named, which we write as 129 (Korean, code page 949).
    int fontCharset = -1;
    int halfPoints = 0;   // size in half points ("\fs"); 0 = the default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<Rgb> color;     // nullopt = automatic colour
    std::optional<Rgb> highlight; // nullopt = no highlight
    bool operator==(const CharFormat&) const = default;
};

enum class Align { Left, Center, Right, Justify };

// Distances in twips (1/1440 inch), as RTF carries them.
struct ParaFormat {
    Align align = Align::Left;
    int leftIndent = 0;  // \li
    int firstIndent = 0; // \fi, relative to leftIndent (negative for a hanging bullet)
    int rightIndent = 0; // \ri
    int spaceBefore = 0; // \sb
    int spaceAfter = 0;  // \sa
    int lineSpacing = 0; // \sl: 0 single, > 0 at least, < 0 exactly; with lineMultiple 240 = one line
    bool lineMultiple = false; // \slmult1
    bool bullet = false;
    bool operator==(const ParaFormat&) const = default;
};

// A picture kept as its encoded bytes; only PNG and JPEG travel in our bodies.
struct Picture {
    enum class Kind { Png, Jpeg };
    Kind kind = Kind::Png;
    std::string data;
    int widthTwips = 0; // intended size (\picwgoal, \pichgoal); 0 = natural size
    int heightTwips = 0;
    bool operator==(const Picture&) const = default;
};

// Either text or one picture, with its character format.
struct Run {
    std::u16string text;
    CharFormat format;
    std::optional<Picture> picture;
};

struct Paragraph {
    ParaFormat format;
    std::vector<Run> runs;
    std::u16string text() const; // the text of all runs; pictures count as U+FFFC
};

struct RichDocument {
    std::vector<Paragraph> paragraphs; // never empty once read
    // Appends text in `format` to the last paragraph, merging with its last run when the
    // format is the same.
    void appendText(std::u16string_view text, const CharFormat& format);
    // The text of the run that text in `format` goes on at the end of the last paragraph: its
    // last run when that has the format (and is no picture), else a new empty one, for which a
    // paragraph without runs makes room for `runsToExpect` at once.
    std::u16string& textRunAtEnd(const CharFormat& format, size_t runsToExpect = 4);
    // All paragraphs joined by '\n' (pictures as U+FFFC, line separators kept).
    std::u16string plainText() const;
};

} // namespace dm::richtext
