// SPDX-License-Identifier: MIT
#include "platform/qt/desktopbackground.h"

#include "platform/desktopcolour.h"
#include "platform/inputfile.h"
#include "platform/sharedlibrary.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QStandardPaths>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifdef DM_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace dm::qt {
namespace {

// An empty optional becomes an invalid QColor, which is how each reader below reports "no colour",
// and desktopBackgroundColour tests it with isValid().
QColor fromRgb(const std::optional<Rgb>& rgb) { return rgb ? QColor(rgb->r, rgb->g, rgb->b) : QColor(); }

bool desktopIs(const char* name) {
    // XDG_CURRENT_DESKTOP may list several names separated by colons: "ubuntu:GNOME" splits into
    // "ubuntu" and "GNOME", so desktopIs("gnome") is true because the match ignores case; an unset
    // variable matches none of the names asked.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':')).contains(QLatin1String(name), Qt::CaseInsensitive);
}

QColor plasmaColour() {
    const QString file = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"));
    // locate returns an empty string when no such file exists in any of the config folders it
    // searches.
    if (file.isEmpty()) return {};
    std::string text;
    // 16 << 20 is 16,777,216 bytes (16 MiB); any status but Ok gives the invalid colour.
    if (readFile(file.toStdString(), text, 16 << 20) != ReadFileStatus::Ok) return {};
    return fromRgb(plasmaWallpaperColour(text));
}

// GSettings through the GIO library of the running desktop, loaded only when asked: the program
// does not depend on it, and a missing schema is looked up first (GIO aborts on unknown schemas).
QColor gnomeColour() {
    SharedLibrary gio;
    if (!gio.open("libgio-2.0.so.0")) return {};
    using SourceDefault = void* (*)();
    using Lookup = void* (*)(void*, const char*, int);
    using Unref = void (*)(void*);
    using NewSettings = void* (*)(const char*);
    using GetString = char* (*)(void*, const char*);
    using HasKey = int (*)(void*, const char*);
    // All eight entry points are looked up before any is called, and the test below returns no
    // colour if any one is missing, so no GIO call is made with part of the set.
    const auto sourceDefault = gio.function<SourceDefault>("g_settings_schema_source_get_default");
    const auto lookup = gio.function<Lookup>("g_settings_schema_source_lookup");
    const auto hasKey = gio.function<HasKey>("g_settings_schema_has_key");
    const auto schemaUnref = gio.function<Unref>("g_settings_schema_unref");
    const auto newSettings = gio.function<NewSettings>("g_settings_new");
    const auto getString = gio.function<GetString>("g_settings_get_string");
    SharedLibrary glib, gobject;
    glib.open("libglib-2.0.so.0");
    gobject.open("libgobject-2.0.so.0");
    const auto gFree = glib.function<Unref>("g_free");
    const auto objectUnref = gobject.function<Unref>("g_object_unref");
    if (!sourceDefault || !lookup || !hasKey || !schemaUnref || !newSettings || !getString || !gFree || !objectUnref)
        return {};
    const char* const schemaId = "org.gnome.desktop.background";
    void* source = sourceDefault();
    // The last argument 1 also searches the parents of the default source; a null source or an
    // unknown schema ends here, before g_settings_new is ever reached.
    void* schema = source ? lookup(source, schemaId, 1) : nullptr;
    if (!schema) return {};
    // g_settings_get_string aborts on an unknown key as well, so the key is checked on the schema
    // before a settings object is made.
    const bool known = hasKey(schema, "primary-color");
    // The schema is released as soon as the answer is known; only the bool is kept.
    schemaUnref(schema);
    if (!known) return {};
    void* settings = newSettings(schemaId);
    if (!settings) return {};
    char* value = getString(settings, "primary-color");
    // hexColour turns the string into an Rgb or into nothing; a null string gives no colour.
    const std::optional<Rgb> rgb = value ? hexColour(value) : std::nullopt;
    // The string from GSettings belongs to the caller, so it is freed with g_free, and the
    // settings object is unreferenced before the colour is built.
    gFree(value);
    objectUnref(settings);
    return fromRgb(rgb);
}

#ifdef DM_HAVE_XCB
// One pixel of a drawable, as a colour of a 24- or 32-bit true-colour screen.
QColor pixelOf(xcb_connection_t* c, xcb_drawable_t drawable, ScreenPoint at = {}) {
    // A 1×1 image at `at` (the drawable's origin by default), every plane (~0u), in Z-pixmap
    // layout; the coordinates are narrowed to the 16-bit signed values X uses.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(at.x), int16_t(at.y), 1, 1, ~0u), nullptr);
    if (!image) return {};
    QColor colour;
    // Only 24- and 32-bit depths are read as four bytes per pixel; any other depth or a short
    // reply leaves the colour invalid.
    if ((image->depth == 24 || image->depth == 32) && xcb_get_image_data_length(image) >= 4) {
        const uint8_t* p = xcb_get_image_data(image); // little-endian BGRX
        colour = QColor(p[2], p[1], p[0]);
    }
    // XCB replies are allocated with malloc and freed by the caller.
    free(image);
    return colour;
}

// The rectangles of the root window's children that are on the screen and paint (windows of
// every program, panels, our own memos).
std::vector<ScreenRect> shownWindows(xcb_connection_t* c, xcb_window_t root) {
    std::vector<ScreenRect> out;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = 0; i < count; ++i) { // all asked at once, then all answers read
        attributes.push_back(xcb_get_window_attributes(c, children[i]));
        geometries.push_back(xcb_get_geometry(c, children[i]));
    }
    for (int i = 0; i < count; ++i) {
        // A child destroyed in between gives a null reply; it is skipped, and free of null does
        // nothing.
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attributes[size_t(i)], nullptr);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geometries[size_t(i)], nullptr);
        // InputOnly windows and windows that are not viewable paint nothing, so they do not hide
        // the background.
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            out.push_back({g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width});
        free(a);
        free(g);
    }
    free(tree);
    return out;
}

QColor rootColour() {
    // Under Wayland or any other Qt platform there is no X root window to read, even if an X
    // server can be reached.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    int screenNumber = 0;
    // A null name connects to the display in DISPLAY and sets screenNumber to that display's
    // screen.
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return {};
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps the iterator to that screen; if the setup lists fewer screens, rem reaches 0 and
    // nothing is read.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    QColor colour;
    if (it.rem) {
        const xcb_window_t root = it.data->root;
        // Wallpaper setters leave their pixmap's id in this property.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 13, "_XROOTPMAP_ID"), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* prop = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
            // Four bytes hold one pixmap id; fewer mean the property is absent or of another type.
            if (prop && xcb_get_property_value_length(prop) >= 4)
                colour = pixelOf(c, *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(prop)));
            free(prop);
        }
        free(atom);
        // Without a wallpaper pixmap, the root window's own background, read where no window
        // covers it (reading the root window returns what the screen shows there).
        if (!colour.isValid())
            if (const std::optional<ScreenPoint> at =
                    uncoveredPoint(it.data->width_in_pixels, it.data->height_in_pixels, shownWindows(c, root)))
                colour = pixelOf(c, root, *at);
    }
    xcb_disconnect(c);
    return colour;
}
#else
// Without XCB no root window is read, so the toolkit's colour follows the desktop-specific
// readers.
QColor rootColour() { return {}; }
#endif

} // namespace

QColor desktopBackgroundColour() {
    QColor colour;
    // KDE is tried before the GNOME family; a desktop in neither list, or a reader that finds
    // nothing, falls through to the X root window.
    if (desktopIs("KDE")) colour = plasmaColour();
    else if (desktopIs("GNOME") || desktopIs("Unity") || desktopIs("Budgie")) colour = gnomeColour();
    if (!colour.isValid()) colour = rootColour();
    // The palette's Window colour is the last resort, returned when every reader found nothing.
    return colour.isValid() ? colour : QApplication::palette().color(QPalette::Window);
}

} // namespace dm::qt
