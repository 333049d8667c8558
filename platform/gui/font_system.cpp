/*
 * Turns a LOGFONT into a font that can be measured and drawn, with fontconfig choosing the font
 * file and FreeType reading it. Realize looks in a cache first; otherwise Match finds and opens a
 * face, and the metrics are computed in the way GDI defines them. The resulting RealizedFont
 * produces glyphs on demand through GlyphOf, and FaceFor brings in further faces for characters
 * the primary one lacks. Faces share the FreeType library made in the constructor, and each must
 * be given the font's size by SetSize before glyphs are loaded from it. Families and Styles list
 * the installed fonts.
 */
#include "platform/gui/font_system.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_LCD_FILTER_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "platform/core/cstring.h"
#include "platform/core/utf8.h"
#include "platform/gui/gdi_constants.h"
#include "platform/gui/screen.h"

namespace platform::gui {

namespace {

// Also the starting point when Match looks for a face with a missing character.
constexpr const char* kFallbackFamily = "DejaVu Sans";
// A font that needs more faces than this for its missing characters shows
// the rest as the missing-character box.
constexpr size_t kMaxFallbackFaces = 16;
constexpr size_t kMaxRealizedFonts = 64;

// The values are FreeType's own, because GlyphOf casts m_renderMode straight to FT_Render_Mode.
enum RenderMode {
    kGrey = FT_RENDER_MODE_NORMAL,
    kMono = FT_RENDER_MODE_MONO,
    kSubpixel = FT_RENDER_MODE_LCD
};

std::u16string FaceName(const LOGFONT& lf) {
    size_t n = 0;
    // A name that fills the whole array has no terminator, so the length is bounded as well.
    while (n < LF_FACESIZE && lf.lfFaceName[n])
        ++n;
    return std::u16string(lf.lfFaceName, n);
}

// The device's own faces are DejaVu's here.
std::string FamilyFor(const LOGFONT& lf) {
    CString name(FaceName(lf));
    name.MakeLower();
    static const std::pair<const char16_t*, const char*> aliases[] = {
        {u"", kFallbackFamily},
        {u"tahoma", kFallbackFamily},
        {u"system", kFallbackFamily},
        {u"ms sans serif", kFallbackFamily},
        {u"microsoft sans serif", kFallbackFamily},
        {u"arial", kFallbackFamily},
        {u"helvetica", kFallbackFamily},
        {u"segoe ui", kFallbackFamily},
        {u"courier new", "DejaVu Sans Mono"},
        {u"courier", "DejaVu Sans Mono"},
        {u"times new roman", "DejaVu Serif"},
        {u"times", "DejaVu Serif"},
    };
    for (auto [alias, family] : aliases)
        if (name == alias)
            return family;
    // A name without an alias goes out in its original spelling, not the lower-case copy used for
    // the comparison.
    return Utf16ToUtf8(FaceName(lf));
}

std::string KeyOf(const LOGFONT& lf) {
    // Holds the request fields that Realize and Match read; a further field that affects the
    // result must be added, or different requests would share one font. Arial at height -16 and
    // weight 700 gives "Arial|-16|0|700|0|0|0|0" when the rest is zero.
    std::string key = Utf16ToUtf8(FaceName(lf));
    for (long v : {long(lf.lfHeight), long(lf.lfWidth), long(lf.lfWeight), long(lf.lfItalic),
                   long(lf.lfUnderline), long(lf.lfStrikeOut), long(lf.lfQuality)})
        key += "|" + std::to_string(v);
    return key;
}

std::string GetString(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    // The string belongs to the pattern, so it is returned as a copy that outlives
    // FcPatternDestroy.
    return FcPatternGetString(p, object, 0, &s) == FcResultMatch && s ? reinterpret_cast<const char*>(s) : "";
}

int GetInteger(FcPattern* p, const char* object, int fallback) {
    int v = fallback;
    // An absent property leaves v untouched, which is how the fallback comes back.
    FcPatternGetInteger(p, object, 0, &v);
    return v;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

} // namespace

// Owns one FreeType face and closes it on destruction. The two flags record what the file could
// not supply; GlyphOf then imitates it on the outline.
class Face {
public:
    ~Face() {
        if (face)
            FT_Done_Face(face);
    }
    FT_Face face = nullptr;
    std::string file;
    int index = 0;
    bool embolden = false; // the face is lighter than asked for
    bool oblique = false;  // the face is upright but italic was asked for
};

FontSystem& FontSystem::Get() {
    static FontSystem* system = new FontSystem; // lives until the process ends
    return *system;
}

FontSystem::FontSystem() {
    FcInit();
    // Fontconfig keeps parts of its configuration that only this frees.
    std::atexit([] { FcFini(); });
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    // Smooths subpixel coverage across neighbours to reduce colour fringes; it concerns only
    // glyphs rendered in kSubpixel mode.
    FT_Library_SetLcdFilter(library, FT_LCD_FILTER_DEFAULT);
    m_library = library;
}

std::unique_ptr<Face> FontSystem::OpenFace(const std::string& file, int index) {
    auto face = std::make_unique<Face>();
    // The index selects one face in a file that holds several, such as a TrueType collection.
    if (FT_New_Face(static_cast<FT_Library>(m_library), file.c_str(), index, &face->face) != 0) {
        // Cleared so that the destructor does not close a face that was never opened.
        face->face = nullptr;
        return nullptr;
    }
    face->file = file;
    face->index = index;
    return face;
}

std::unique_ptr<Face> FontSystem::Match(const LOGFONT& request, char32_t mustHave) {
    // A non-zero mustHave asks for a substitute face with that character. The requested family is
    // then ignored, but its weight and slant still count.
    std::string family = mustHave ? std::string(kFallbackFamily) : FamilyFor(request);
    int weight = request.lfWeight ? request.lfWeight : FW_NORMAL;
    bool italic = request.lfItalic != 0;
    // The second pass runs only when the requested family was not found and the fallback family
    // takes its place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // Fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200.
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        if (mustHave) {
            FcCharSet* set = FcCharSetCreate();
            FcCharSetAddChar(set, mustHave);
            FcPatternAddCharSet(pattern, FC_CHARSET, set);
            FcCharSetDestroy(set);
        }
        // Fontconfig expects both substitutions before FcFontMatch: the configured rules first,
        // then defaults for whatever is still unset.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match)
            return nullptr;
        // Everything needed from the match is read before it is destroyed below.
        std::string file = GetString(match, FC_FILE), matched = GetString(match, FC_FAMILY);
        int index = GetInteger(match, FC_INDEX, 0);
        int matchedWeight = GetInteger(match, FC_WEIGHT, FC_WEIGHT_REGULAR);
        int matchedSlant = GetInteger(match, FC_SLANT, FC_SLANT_ROMAN);
        bool hasChar = true;
        if (mustHave) {
            FcCharSet* set = nullptr;
            // FcFontMatch returns the nearest font even if it lacks the character, so the
            // character set is checked.
            hasChar = FcPatternGetCharSet(match, FC_CHARSET, 0, &set) == FcResultMatch &&
                      FcCharSetHasChar(set, mustHave);
        }
        FcPatternDestroy(match);
        if (mustHave && !hasChar)
            return nullptr;
        // A family that is not installed is the device's fallback face, not
        // whatever fontconfig would put in its place.
        if (!mustHave && attempt == 0 && !SameNoCase(matched, family) &&
            !SameNoCase(family, kFallbackFamily)) {
            family = kFallbackFamily;
            continue;
        }
        auto face = OpenFace(file, index);
        if (!face)
            return nullptr;
        // Asking for 700 and getting a regular face (80 on fontconfig's scale, below demibold's
        // 180) sets the flag; a request under 600 does not.
        face->embolden = weight >= FW_SEMIBOLD && matchedWeight < FC_WEIGHT_DEMIBOLD;
        face->oblique = italic && matchedSlant == FC_SLANT_ROMAN;
        return face;
    }
    return nullptr;
}

void RealizedFont::SetSize(Face& face) const {
    // At 72 dpi a point equals a pixel, so m_em is in pixels, and FreeType takes it in 64ths: 16
    // becomes 1024. The horizontal scale stretches only the width.
    FT_Set_Char_Size(face.face, static_cast<FT_F26Dot6>(std::lround(m_em * m_xScale * 64)),
                     static_cast<FT_F26Dot6>(std::lround(m_em * 64)), 72, 72);
}

std::shared_ptr<RealizedFont> FontSystem::Realize(const LOGFONT& request) {
    std::string key = KeyOf(request);
    // Equal requests share one font, together with its glyphs and fallback faces.
    if (auto it = m_realized.find(key); it != m_realized.end())
        return it->second;
    auto face = Match(request, 0);
    if (!face)
        return nullptr;
    auto font = std::shared_ptr<RealizedFont>(new RealizedFont);
    font->m_request = request;
    FT_Face f = face->face;
    // Faces without an outline grid report 0 here, which would make the divisions below fail.
    double upem = f->units_per_EM ? f->units_per_EM : 2048;
    // FreeType gives the descender as negative below the baseline; here it is a positive depth.
    double ascender = f->ascender, descender = -f->descender;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF. The Windows ascent and descent are
    // preferred because GDI's character cell is built from them.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascender = os2->usWinAscent;
        descender = os2->usWinDescent;
    }
    double cell = ascender + descender;
    LONG height = request.lfHeight ? request.lfHeight : -Screen::Get().Scale(12);
    // A negative height is the em size, a positive one the whole cell. With 1000 units per em,
    // ascent 900 and descent 300, a height of 24 gives an em of 20, and -24 an em of 24.
    font->m_em = height < 0 ? -height : height * upem / cell;
    TEXTMETRIC& tm = font->m_metrics;
    if (height > 0) {
        tm.tmAscent = Round(height * ascender / cell);
        // Taken as the remainder, so that rounding cannot make the two parts miss the requested
        // height.
        tm.tmDescent = height - tm.tmAscent;
    } else {
        tm.tmAscent = Round(ascender * font->m_em / upem);
        tm.tmDescent = Round(descender * font->m_em / upem);
    }
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, static_cast<int>(tm.tmHeight) - Round(font->m_em));
    // The line spacing beyond the face's own ascender and descender, scaled to pixels.
    double lineGap = (f->height - (f->ascender - f->descender)) * font->m_em / upem;
    tm.tmExternalLeading = std::max(0, Round(lineGap));
    double average = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
    // Stretches the average character to the requested width: 500 of 1000 units at an em of 20 is
    // 10 pixels, so lfWidth 15 gives a scale of 1.5.
    if (request.lfWidth > 0)
        font->m_xScale = request.lfWidth / (average * font->m_em / upem);
    tm.tmAveCharWidth = std::max(1, Round(average * font->m_em * font->m_xScale / upem));
    tm.tmMaxCharWidth = std::max(1, Round(f->max_advance_width * font->m_em * font->m_xScale / upem));
    // Weight and italic report what was requested, even when the matched face differs and the
    // style is imitated.
    tm.tmWeight = request.lfWeight ? request.lfWeight : FW_NORMAL;
    tm.tmItalic = request.lfItalic ? 1 : 0;
    tm.tmUnderlined = request.lfUnderline ? 1 : 0;
    tm.tmStruckOut = request.lfStrikeOut ? 1 : 0;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    // Bit 0 set means a proportional face; bits 1 and 2: an outline face.
    tm.tmPitchAndFamily = static_cast<BYTE>((FT_IS_FIXED_WIDTH(f) ? 0 : 1) | 0x06 | FF_SWISS);
    tm.tmCharSet = ANSI_CHARSET;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = Screen::Get().Dpi();
    double scale = font->m_em / upem;
    // The underline position is negative below the baseline; the sign is turned to give a distance
    // downwards of at least one pixel.
    font->m_underlineOffset = std::max(1, Round(-f->underline_position * scale));
    font->m_underlineThickness = std::max(1, Round(f->underline_thickness * scale));
    font->m_strikeOffset =
        os2 && os2->yStrikeoutPosition > 0 ? Round(os2->yStrikeoutPosition * scale) : tm.tmAscent / 3;
    switch (request.lfQuality) {
    case CLEARTYPE_QUALITY:
    case CLEARTYPE_COMPAT_QUALITY:
        font->m_renderMode = kSubpixel;
        break;
    case NONANTIALIASED_QUALITY:
        font->m_renderMode = kMono;
        break;
    default:
        font->m_renderMode = kGrey;
    }
    font->m_primary = std::move(face);
    font->SetSize(*font->m_primary);
    // Drops whichever entry the container has first, not the one unused the longest.
    if (m_realized.size() >= kMaxRealizedFonts)
        m_realized.erase(m_realized.begin()); // still alive wherever it is in use
    m_realized.emplace(std::move(key), font);
    return font;
}

// Defined here because Face is complete only in this file, and deleting the owned faces needs its
// full type.
RealizedFont::~RealizedFont() = default;

bool RealizedFont::Subpixel() const { return m_renderMode == kSubpixel; }

// Tries the primary face, then the remembered answer, then the fallbacks already open, and only
// then a new search. A null result means that no face was found for the character.
Face* RealizedFont::FaceFor(char32_t cp) {
    if (FT_Get_Char_Index(m_primary->face, cp))
        return m_primary.get();
    if (auto it = m_faceOf.find(cp); it != m_faceOf.end())
        return it->second;
    Face* found = nullptr;
    for (auto& f : m_fallbacks)
        if (FT_Get_Char_Index(f->face, cp))
            found = f.get();
    if (!found && m_fallbacks.size() < kMaxFallbackFaces) {
        if (auto face = FontSystem::Get().Match(m_request, cp)) {
            // A newly opened face has no size yet; it must match the primary face before glyphs
            // are loaded.
            SetSize(*face);
            found = face.get();
            m_fallbacks.push_back(std::move(face));
        }
    }
    // Null is remembered too, so a character without a face does not start a new font search each
    // time. The plain pointers stay valid when m_fallbacks grows, as the vector holds only owners
    // of the faces.
    m_faceOf.emplace(cp, found);
    return found;
}

const Glyph& RealizedFont::GlyphOf(char32_t cp, bool withImage) {
    auto it = m_glyphs.find(cp);
    // An entry made for measuring holds only the advance, so it does not satisfy a request for the
    // image; the glyph is then loaded again and the entry completed.
    if (it != m_glyphs.end() && (!withImage || it->second.rendered))
        return it->second;
    Glyph& g = m_glyphs[cp];
    Face* face = FaceFor(cp);
    FT_UInt index = face ? FT_Get_Char_Index(face->face, cp) : 0;
    if (!face)
        face = m_primary.get(); // its missing-character box
    // Hinting has to suit the rendering mode. Embedded bitmaps are refused below, so scalable
    // faces yield outlines that can be slanted and emboldened.
    FT_Int32 target = m_renderMode == kSubpixel ? FT_LOAD_TARGET_LCD
                      : m_renderMode == kMono   ? FT_LOAD_TARGET_MONO
                                                : FT_LOAD_TARGET_LIGHT;
    if (FT_Load_Glyph(face->face, index, FT_LOAD_NO_BITMAP | target) != 0) {
        g = Glyph{};
        // Marks the failure as final, so later calls get the empty glyph without trying again.
        g.rendered = true;
        return g;
    }
    FT_GlyphSlot slot = face->face->glyph;
    FT_Pos extra = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (face->oblique) {
            // The matrix is in 16.16 fixed point: 0x366A is about 0.21, so a point 10 pixels above
            // the baseline moves about 2 pixels to the right.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (face->embolden) {
            // The em size in 64ths of a pixel divided by 24: at an em of 24 pixels the strokes
            // gain 64 units, one pixel.
            extra = FT_MulFix(face->face->units_per_EM, face->face->size->metrics.y_scale) / 24;
            FT_Outline_Embolden(&slot->outline, extra);
        }
    }
    // Rounds 64ths to whole pixels, so 672 (10.5 pixels) becomes 11. The emboldening is added so
    // that heavier glyphs do not crowd each other.
    g.advance = static_cast<int>((slot->advance.x + extra + 32) >> 6);
    if (!withImage)
        return g;
    // Set before rendering, so a failed rendering is not repeated; the glyph keeps its advance and
    // has no coverage.
    g.rendered = true;
    if (FT_Render_Glyph(slot, static_cast<FT_Render_Mode>(m_renderMode)) != 0)
        return g;
    const FT_Bitmap& b = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.height = static_cast<int>(b.rows);
    g.subpixel = b.pixel_mode == FT_PIXEL_MODE_LCD;
    // An LCD bitmap counts three samples to a pixel: a width of 30 is 10 pixels, with a pitch of
    // 30 bytes.
    g.width = static_cast<int>(g.subpixel ? b.width / 3 : b.width);
    g.pitch = g.subpixel ? g.width * 3 : g.width;
    g.coverage.assign(static_cast<size_t>(g.pitch) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        // FreeType's rows may be padded, so they are copied one by one into the tightly packed
        // coverage.
        const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
        std::uint8_t* out = &g.coverage[static_cast<size_t>(y) * g.pitch];
        // One bit per pixel, the leftmost in the highest bit: x = 10 reads byte 1 with mask 0x20.
        // It is widened to 0 or 255 to give coverage bytes like the other modes.
        if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < g.width; ++x)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            std::copy(row, row + g.pitch, out);
        }
    }
    return g;
}

std::vector<std::u16string> FontSystem::Families() {
    // A pattern without properties matches every font fontconfig knows.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::set<std::string> names;
    for (int i = 0; set && i < set->nfont; ++i) {
        std::string name = GetString(set->fonts[i], FC_FAMILY);
        if (!name.empty())
            names.insert(name);
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::vector<std::u16string> families;
    for (const auto& n : names)
        families.push_back(Utf8ToUtf16(n));
    // Names that differ only in case must become neighbours, because std::unique compares only
    // adjacent entries. The stable sort keeps the set's byte order among them, so "ARIAL" stays
    // and "Arial" is dropped.
    std::stable_sort(families.begin(), families.end(), [](const std::u16string& a, const std::u16string& b) {
        return CString(a).CompareNoCase(b.c_str()) < 0;
    });
    families.erase(std::unique(families.begin(), families.end(),
                               [](const std::u16string& a, const std::u16string& b) {
                                   return CString(a).CompareNoCase(b.c_str()) == 0;
                               }),
                   families.end());
    return families;
}

std::vector<FamilyStyle> FontSystem::Styles(const std::u16string& family) {
    std::string name = Utf16ToUtf8(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, nullptr);
    // A family that is not installed yields no fonts, and so an empty result; unlike Match,
    // nothing is substituted.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::vector<FamilyStyle> styles;
    for (int i = 0; set && i < set->nfont; ++i) {
        FamilyStyle s;
        s.family = family;
        s.style = Utf8ToUtf16(GetString(set->fonts[i], FC_STYLE));
        // Converted back to the LOGFONT scale, so 200 becomes 700.
        s.weight = FcWeightToOpenType(GetInteger(set->fonts[i], FC_WEIGHT, FC_WEIGHT_REGULAR));
        // Oblique faces count as italic too.
        s.italic = GetInteger(set->fonts[i], FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
        styles.push_back(std::move(s));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Lighter styles come first; within a weight upright precedes italic, and the style name
    // settles the rest.
    std::sort(styles.begin(), styles.end(), [](const FamilyStyle& a, const FamilyStyle& b) {
        return std::tie(a.weight, a.italic, a.style) < std::tie(b.weight, b.italic, b.style);
    });
    return styles;
}

} // namespace platform::gui
