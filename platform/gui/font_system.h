// Fonts through fontconfig and FreeType: finding a face for a LOGFONT,
// metrics in the device's sense, glyph images with a cache, fallback faces for
// missing characters and the installed families. Internal to the
// user-interface layer; every call holds the font system's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gui/gui_types.h"

namespace platform::gui {

struct Glyph {
    int advance = 0; // pixels
    bool rendered = false;
    // The image, placed at (pen x + left, baseline - top).
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int pitch = 0;
    bool subpixel = false;
    std::vector<std::uint8_t> coverage;
};

class Face;

class RealizedFont {
public:
    ~RealizedFont();
    const TEXTMETRIC& Metrics() const { return m_metrics; }
    const LOGFONT& Request() const { return m_request; }
    // The glyph of a code point, its image made when asked for.
    const Glyph& GlyphOf(char32_t cp, bool withImage);
    // Subpixel coverage spreads a pixel past the glyphs' advances.
    bool Subpixel() const;
    int UnderlineOffset() const { return m_underlineOffset; } // below the baseline
    int UnderlineThickness() const { return m_underlineThickness; }
    int StrikeOffset() const { return m_strikeOffset; } // above the baseline

private:
    friend class FontSystem;
    RealizedFont() = default;
    Face* FaceFor(char32_t cp);
    void SetSize(Face& face) const;

    LOGFONT m_request;
    TEXTMETRIC m_metrics;
    std::unique_ptr<Face> m_primary;
    std::vector<std::unique_ptr<Face>> m_fallbacks;
    std::unordered_map<char32_t, Face*> m_faceOf;
    std::unordered_map<char32_t, Glyph> m_glyphs;
    double m_em = 0;
    double m_xScale = 1;
    int m_renderMode = 0;
    int m_underlineOffset = 0;
    int m_underlineThickness = 1;
    int m_strikeOffset = 0;
};

struct FamilyStyle {
    std::u16string family;
    std::u16string style;
    int weight = 400;
    bool italic = false;
};

class FontSystem {
public:
    static FontSystem& Get();
    // Held around every use of fonts and glyphs.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(m_lock); }

    // A font for the request; realized fonts are shared and kept for reuse.
    // These expect the lock to be held.
    std::shared_ptr<RealizedFont> Realize(const LOGFONT& request);
    // Installed families (sorted without regard to case) and their styles.
    std::vector<std::u16string> Families();
    std::vector<FamilyStyle> Styles(const std::u16string& family);

private:
    FontSystem();
    std::unique_ptr<Face> OpenFace(const std::string& file, int index);
    // The face for a request, or (mustHave set) any face with that character.
    std::unique_ptr<Face> Match(const LOGFONT& request, char32_t mustHave);

    std::mutex m_lock;
    void* m_library = nullptr; // FT_Library
    std::unordered_map<std::string, std::shared_ptr<RealizedFont>> m_realized;
    friend class RealizedFont;
};

} // namespace platform::gui
