// SPDX-License-Identifier: MIT
// The bridge between memo bodies (RTF or plain-text bytes) and the editor's QTextDocument:
// loading a body (replacing everything, or at a cursor like a paste), saving it back, and
// importing or exporting a body file by its extension.
#pragma once

#include "platform/richtext/memobody.h"
#include "platform/richtext/plaintext.h"
#include "platform/richtext/richdocument.h"
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"

#include <QByteArray>
#include <QTextCharFormat>
#include <filesystem>
#include <string>

class QTextCursor;
class QTextDocument;

namespace dm::richtext {

QTextCharFormat toQt(const CharFormat& format);
CharFormat fromQt(const QTextCharFormat& format);

// The document's paragraphs, formats and pictures as a RichDocument.
RichDocument fromTextDocument(const QTextDocument& document);
// Replaces the whole content of `document`.
void setTextDocument(QTextDocument& document, const RichDocument& rich);
// Inserts at the cursor, replacing its selection; the cursor ends after the inserted text.
void insertRichDocument(QTextCursor& cursor, const RichDocument& rich);

// RTF in and out. A NotRtf input leaves the document empty (load) or unchanged (insert);
// a Damaged one loads what could be recovered.
RtfStatus loadRtf(QTextDocument& document, std::string_view rtf);
RtfStatus insertRtf(QTextCursor& cursor, std::string_view rtf);
std::string saveRtf(const QTextDocument& document, const RtfWriteOptions& options = {});

// A memo's body as stored (RTF, or text from other writers; see memobody.h). Replaces the whole
// content of `document`.
MemoBodyFormat loadMemoBody(QTextDocument& document, std::string_view body);

// Plain CP949 text in and out ("\r\n" line ends).
void loadPlainText(QTextDocument& document, std::string_view cp949);
std::string savePlainText(const QTextDocument& document);

// Imports a body file into the document, as RTF or plain text by its extension; false with
// `error` when the file cannot be read or, for RTF, is not RTF at all.
bool importBodyFile(QTextDocument& document, const std::filesystem::path& path, std::string* error = nullptr);
// Writes the document as a body file (RTF or plain text by the extension), replacing the file
// atomically; false with `error` on a write failure, the old file then being untouched.
bool exportBodyFile(const QTextDocument& document, const std::filesystem::path& path, std::string* error = nullptr,
                    const RtfWriteOptions& options = {});

} // namespace dm::richtext
