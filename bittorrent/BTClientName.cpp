// Names the remote client from the 20 bytes of its peer id, by the id styles
// the BitTorrent clients use.
#include <algorithm>
#include <cstring>

#include "bittorrent/BTClient.h"

namespace {

// The code is two characters and a terminator; only the two characters are compared, with case.
struct AzureusCode {
    char code[3];
    const char16_t* name; // empty: no version follows
};

// Clients of the "-XX1234-" style.
constexpr AzureusCode kAzureusCodes[] = {
    {"vB", u"Brisvane"},   {"vP", u"Plimsey"},          {"AR", u"Arctic"},
    {"AZ", u"Azureus"},    {"BB", u"BitBuddy"},         {"BC", u"BitComet"},
    {"bk", u"BitKitten"},  {"BS", u"BTSlave"},          {"BX", u"Bittorrent X"},
    {"CT", u"CTorrent"},   {"LT", u"libtorrent"},       {"lt", u"libtorrent"},
    {"MP", u"MooPolice"},  {"MT", u"MoonlightTorrent"}, {"QT", u"QT4"},
    {"BO", u"BO"},         {"XT", u"XanTorrent"},       {"SB", u"Swiftbit"},
    {"SN", u"ShareNET"},   {"SS", u"Swarmscope"},       {"S~", u"Sbeta"},
    {"SZ", u""},           {"TN", u"TorrentDOTnet"},    {"TS", u"Torrentstorm"},
    {"ZT", u"ZipTorrent"},
};

// A byte read as a digit: its distance from "0".
int Digit(BYTE b) { return int(b) - '0'; }

// Takes no length: the id must have at least offset plus the text's length in bytes. The furthest
// use, "UDP0" at 16, ends exactly at byte 20.
bool StartsWith(const BYTE* id, const char* text, size_t offset = 0) {
    return std::memcmp(id + offset, text, std::strlen(text)) == 0;
}

CString AzureusName(const BYTE* b) {
    const AzureusCode* found = nullptr;
    for (const AzureusCode& entry : kAzureusCodes)
        if (b[1] == BYTE(entry.code[0]) && b[2] == BYTE(entry.code[1]))
            found = &entry;
    CString name;
    if (!found)
        name.Format(u"%c%c", char16_t(b[1]), char16_t(b[2]));
    else if (!*found->name) {
        // An entry with an empty name shows its code and returns before the version is added:
        // "BitTorrent (SZ)".
        name.Format(u"BitTorrent (%c%c)", char16_t(b[1]), char16_t(b[2]));
        return name;
    } else
        name = found->name;
    name.AppendFormat(u" %i.%i.%i.%i", Digit(b[3]), Digit(b[4]), Digit(b[5]), Digit(b[6]));
    return name;
}

// One letter for the client, then three version digits: "S587----" gives "Shadow 5.8.7". An
// unlisted letter is itself the name.
CString ShadowName(const BYTE* b) {
    CString name;
    switch (b[0]) {
    case 'A':
        name = u"ABC";
        break;
    case 'O':
        name = u"Osprey";
        break;
    case 'S':
        name = u"Shadow";
        break;
    case 'T':
        name = u"BitTornado";
        break;
    case 'U':
        name = u"UPnP NAT BT";
        break;
    default:
        name.Format(u"%c", char16_t(b[0]));
        break;
    }
    name.AppendFormat(u" %i.%i.%i", Digit(b[1]), Digit(b[2]), Digit(b[3]));
    return name;
}

// Tries the remaining styles in order, and the first match wins. In the "exbc" style the version
// bytes are plain numbers, not digits: 0 and 59 give "BitComet 0.59", or "BitLord 0.59" when
// "LORD" stands at byte 6. The "a00---" and "a02---" ids are compared with memcmp because their
// seventh byte is zero, which StartsWith would leave out.
CString OtherName(const BYTE* b) {
    CString name;
    if (StartsWith(b, "Plus"))
        name.Format(u"BitTorrent Plus %i.%i%i", Digit(b[4]), Digit(b[5]), Digit(b[6]));
    else if (StartsWith(b, "exbc"))
        name.Format(StartsWith(b, "LORD", 6) ? u"BitLord %i.%02i" : u"BitComet %i.%02i", int(b[4]),
                    int(b[5]));
    else if (StartsWith(b, "BS") || StartsWith(b, "BS", 2))
        name = u"BitSpirit";
    else if (StartsWith(b, "BTM"))
        name.Format(u"BTuga Rv %i.%i", Digit(b[3]), Digit(b[4]));
    else if (StartsWith(b, "btuga") || StartsWith(b, "oernu"))
        name = u"BTugaXP";
    else if (StartsWith(b, "Mbrst"))
        name.Format(u"Burst %i.%i.%i", Digit(b[5]), Digit(b[7]), Digit(b[9]));
    else if (StartsWith(b, "eX"))
        name = u"eXeem";
    else if (StartsWith(b, "-G3"))
        name = u"G3 Torrent";
    else if (StartsWith(b, "-ML"))
        name.Format(u"MLdonkey %i.%i.%i", Digit(b[3]), Digit(b[5]), Digit(b[7]));
    else if (StartsWith(b, "OP"))
        name.Format(u"Opera %i%i%i%i", Digit(b[2]), Digit(b[3]), Digit(b[4]), Digit(b[5]));
    else if (std::memcmp(b, "a00---\0", 7) == 0 || std::memcmp(b, "a02---\0", 7) == 0)
        name = u"Swarmy";
    else if (StartsWith(b, "XBT"))
        name.Format(u"XBT %i.%i.%i", Digit(b[3]), Digit(b[4]), Digit(b[5]));
    else if (std::all_of(b, b + 8, [](BYTE c) { return c == 0; }) &&
             std::all_of(b + 8, b + 16, [](BYTE c) { return c != 0; }) && StartsWith(b, "UDP0", 16))
        name = u"BitSpirit";
    else
        name = u"BitTorrent";
    return name;
}

} // namespace

// The dash patterns are tested before the prefixes. An id such as "-ML2.7.2" has no dash at byte
// 7, so it passes the first test by and becomes "MLdonkey 2.7.2" in OtherName.
CString PeerClientName(const BYTE* b) {
    if (b[0] == '-' && b[7] == '-')
        return AzureusName(b);
    if (b[4] == '-' && b[5] == '-' && b[6] == '-' && b[7] == '-')
        return ShadowName(b);
    // Single digits separated by dashes: "M4-3-6--" gives "BitTorrent 4.3.6".
    if (b[0] == 'M' && b[2] == '-' && b[4] == '-' && b[6] == '-') {
        CString name;
        name.Format(u"BitTorrent %i.%i.%i", Digit(b[1]), Digit(b[3]), Digit(b[5]));
        return name;
    }
    return OtherName(b);
}

BOOL IsExtendedPeerId(const BYTE* b) {
    // Sixteen zero bytes followed by four more would satisfy the XOR test below, so they are ruled
    // out first.
    if (std::all_of(b, b + 16, [](BYTE c) { return c == 0; }))
        return FALSE;
    // The last four bytes act as a check on the others: with byte 0 = 0x0F and byte 15 = 0x5A,
    // byte 16 must be 0x55. Random bytes pass about once in 2^32 ids.
    for (int k = 0; k < 4; ++k)
        if (b[16 + k] != (b[15 - k] ^ b[k]))
            return FALSE;
    return TRUE;
}
