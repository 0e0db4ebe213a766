// SPDX-License-Identifier: MIT
// The background pictures of text memos: the pictures "usermark.inf" lists in the AdvImg folder
// (at most five), loaded once and shared by every memo window, and each memo's random choice.
#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "shell/settings/backgroundlist.h"

namespace dm::background {

struct Picture {
    // Transparent pictures have the colour of their top-left pixel made fully transparent.
    QImage image;
    settings::BackgroundEntry::Mode mode = settings::BackgroundEntry::Normal;
    bool transparent = false;
    // Where the link icon leads: an http, https or mailto address; empty for no link.
    QUrl link;
};

// The address a picture's "url%03d" value leads to: http, https and mailto only (an address
// without a scheme is taken as a web address); an empty URL for anything else.
QUrl linkAddress(const std::string& text);

// The picture with its mode applied to the pixels: for a transparent one, every pixel of the
// top-left pixel's colour gets alpha 0.
QImage withTransparentKey(const QImage& image);

class BackgroundSet {
public:
    // Drops the loaded pictures and loads the ones the folder's "usermark.inf" lists; pictures
    // that cannot be read are skipped. Answers how many were loaded.
    int load(const std::filesystem::path& advImgFolder);
    int count() const { return int(m_pictures.size()); }
    std::shared_ptr<const Picture> picture(int index) const;
    // A memo's choice: a random number modulo the number of pictures, -1 when there are none.
    int choose(const std::function<unsigned()>& random) const;

private:
    std::vector<std::shared_ptr<const Picture>> m_pictures;
};

} // namespace dm::background
