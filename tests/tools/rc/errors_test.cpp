// Malformed scripts: each stops the compiler with the file and line of the
// fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/rc/compile.h"

namespace {

// A temporary folder for one test's scripts, headers and images, removed with its contents when
// the object goes. mkdtemp gives each object its own name, so tests that run side by side share no
// files.
class ScriptFolder {
public:
    ScriptFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rc-test-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
    }
    ~ScriptFolder() { std::filesystem::remove_all(m_dir); }

    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        // Binary mode lets the exact bytes reach the compiler, among them the invalid UTF-8 of one
        // case. The unnamed stream closes at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(m_dir / name, std::ios::binary) << text;
        return m_dir / name;
    }
    const std::filesystem::path& dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
};

rc::Options DefaultOptions() {
    rc::Options options;
    std::istringstream headers(BRISVANE_RC_CONSTANTS);
    // The list is split at commas: "a.h,b.h" gives two entries, in that order.
    for (std::string header; std::getline(headers, header, ',');)
        options.constantHeaders.emplace_back(header);
    return options;
}

// The error of compiling the script, with the folder left out of its paths:
// "bad.rc:3: error: ...".
std::string CompileError(const ScriptFolder& folder, const std::string& script) {
    // Each call overwrites the same file, so the cases can share a folder and their expected
    // messages the same name.
    std::filesystem::path path = folder.Write("bad.rc", script);
    try {
        rc::CompileScript(path, DefaultOptions());
    } catch (const rc::CompileError& error) {
        std::string message = error.what();
        std::string prefix = folder.dir().string() + "/";
        // Repeats until no copy is left, since one message can name two places, as the one for a
        // string defined twice does.
        for (size_t at; (at = message.find(prefix)) != std::string::npos;)
            message.erase(at, prefix.size());
        return message;
    }
    // A script that compiles against expectation then fails as an ordinary mismatch of texts.
    return "(compiled)";
}

} // namespace

TEST(RcErrors, NameTheFileAndLineOfTheFault) {
    ScriptFolder folder;
    // The second line is the faulty one. The last case includes this file and expects the error to
    // name the header and its line, not bad.rc.
    folder.Write("inc.h", "#define GOOD 1\n#define BAD(x) x\n");
    // The file exists but does not begin with the PNG signature, so the BITMAP case gets past the
    // search for the file and fails on its content, unlike the case with nothere.png.
    folder.Write("fake.png", "not a picture");
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 1, 1, WS_NOSUCH\nEND\n",
         "bad.rc:3: error: unknown name 'WS_NOSUCH'"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  BUTTON \"a\", 1, 0, 0, 1, 1\nEND\n",
         "bad.rc:3: error: expected a control or END, found 'BUTTON'"},
        {"1 DIALOG 0, 0, 40000, 10\nBEGIN\nEND\n",
         "bad.rc:1: error: the coordinate 40000 is out of range (-32768 to 32767)"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 1, 1\n",
         "bad.rc:3: error: unexpected end of file, expected END"},
        {"STRINGTABLE\nBEGIN\n  1 \"abc\nEND\n", "bad.rc:3: error: unterminated text"},
        {"STRINGTABLE\nBEGIN\n  1 \"a\\qb\"\nEND\n", "bad.rc:3: error: unknown escape \\q"},
        {"STRINGTABLE\nBEGIN\n  1 \"\xC3\x28\"\nEND\n", "bad.rc:3: error: text is not UTF-8"},
        {"STRINGTABLE\nBEGIN\n  5 \"a\"\nEND\nSTRINGTABLE\nBEGIN\n  5 \"b\"\nEND\n",
         "bad.rc:7: error: string 5 is defined twice (first at bad.rc:3)"},
        {"STRINGTABLE\nBEGIN\n  12ab \"a\"\nEND\n", "bad.rc:3: error: malformed number '12ab'"},
        {"0 MENU\nBEGIN\nEND\n", "bad.rc:1: error: a resource id 0 is out of range (1 to 65535)"},
        {"1 MENU\nBEGIN\n  MENUITEM \"a\", 1, BOLD\nEND\n",
         "bad.rc:3: error: expected a menu option, found 'BOLD'"},
        {"1 CURSOR \"x.cur\"\n", "bad.rc:1: error: unsupported resource type 'CURSOR'"},
        {"\n1 ICON \"nothere.png\"\n", "bad.rc:2: error: cannot find 'nothere.png'"},
        {"1 BITMAP \"fake.png\"\n", "bad.rc:1: error: 'fake.png' is not a PNG file"},
        {"1 TOOLBAR 16, 16\nBEGIN\n  BUTTON 5\nEND\n",
         "bad.rc:1: error: tool bar 1 has no bitmap of the same id"},
        {"1 ACCELERATORS\nBEGIN\n  \"a\", 5, SHIFT\nEND\n",
         "bad.rc:3: error: SHIFT and CONTROL need VIRTKEY (a character carries them itself)"},
        {"1 ACCELERATORS\nBEGIN\n  \"ab\", 5\nEND\n",
         "bad.rc:3: error: an accelerator key is one character or ^ and a letter"},
        {"1 VERSIONINFO\nBEGIN\n  BLOCK \"x\"\n  BEGIN\n    VALUE \"k\", \"a\", 5\n  END\nEND\n",
         "bad.rc:5: error: a VALUE holds texts or numbers, not both"},
        {"1 VERSIONINFO\nBEGIN\nEND\n2 VERSIONINFO\nBEGIN\nEND\n",
         "bad.rc:4: error: the script has a second VERSIONINFO"},
        {"#if GOOD\n", "bad.rc:1: error: #if without #endif"},
        {"\n#endif\n", "bad.rc:2: error: #endif without #if"},
        {"#ifdef X\n#else\n#else\n#endif\n", "bad.rc:3: error: #else after #else"},
        {"#frobnicate\n", "bad.rc:1: error: unknown directive #frobnicate"},
        {"/* a\n comment */\n#error stop here\n", "bad.rc:3: error: #error stop here"},
        {"#include \"missing.h\"\n", "bad.rc:1: error: cannot find include file 'missing.h'"},
        {"#include \"inc.h\"\n", "inc.h:2: error: #define with parameters is not supported"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompileError(folder, c.script), c.error) << c.script;
}

TEST(RcDependencies, ListTheScriptItsIncludesItsImagesAndTheConstantHeaders) {
    ScriptFolder folder;
    folder.Write("ids.h", "#define IDI_X 5\n");
    // The length is passed because the text holds zero bytes, at which a plain C string would end.
    // It covers 8 bytes of signature, 8 of chunk length and name and 13 of header, 29 in all; no
    // pixel data follows, so the compiler must manage with the header.
    std::ofstream(folder.dir() / "x.png", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);
    std::filesystem::path script = folder.Write("ok.rc", "#include \"ids.h\"\nIDI_X ICON \"x.png\"\n");
    rc::Options options = DefaultOptions();
    rc::Script compiled = rc::CompileScript(script, options);
    std::string depfile = rc::GenerateDepfile(compiled, folder.dir() / "out.cpp");
    EXPECT_TRUE(depfile.starts_with((folder.dir() / "out.cpp").string() + ":"));
    // Looks for each path anywhere in the text, so neither the order of the inputs nor the way
    // they are separated is fixed by this test.
    for (const auto& input : {folder.dir() / "ok.rc", folder.dir() / "ids.h", folder.dir() / "x.png",
                              options.constantHeaders.front()})
        EXPECT_NE(depfile.find(input.string()), std::string::npos) << input;
}
