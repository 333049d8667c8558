/*
 * Checks accelerator tables at both ends: loading one by resource id and matching keyboard
 * messages against it. A handle from LoadAccelerators is passed to AcceleratorEntries to see the
 * decoded entries, and to MatchAccelerator with a message and the held modifiers to get a command
 * or nullopt. Both tests use table 128, so a change to that resource affects them together.
 */
#include <gtest/gtest.h>

#include "platform/gui/accelerators.h"
#include "platform/gui/keys.h"
#include "platform/gui/messages.h"

using platform::res::AcceleratorEntries;
using platform::res::MatchAccelerator;

TEST(Accelerators, LoadByIdOrNumberText) {
    HACCEL table = LoadAccelerators(nullptr, MAKEINTRESOURCE(128));
    ASSERT_TRUE(table);
    // The text form "#128" must give the same handle as the number, not merely an equal table.
    EXPECT_EQ(LoadAccelerators(nullptr, u"#128"), table);
    ASSERT_EQ(AcceleratorEntries(table).size(), 5u);
    EXPECT_EQ(AcceleratorEntries(table)[0].fVirt, FVIRTKEY | FCONTROL | FNOINVERT);

    EXPECT_FALSE(LoadAccelerators(nullptr, MAKEINTRESOURCE(129)));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_FALSE(LoadAccelerators(nullptr, u"IDR_MAIN"));
    // The address of a local variable stands for a handle that LoadAccelerators did not return,
    // which must give an empty list.
    EXPECT_TRUE(AcceleratorEntries(reinterpret_cast<HACCEL>(&table)).empty());
}

TEST(Accelerators, MatchKeyboardMessagesByKindKeyAndModifiers) {
    HACCEL table = LoadAccelerators(nullptr, MAKEINTRESOURCE(128));
    struct Case {
        UINT message;
        WPARAM key;
        BYTE held;
        std::optional<WORD> command;
    };
    const Case cases[] = {
        {WM_KEYDOWN, 'N', FCONTROL, 0xE100},
        {WM_KEYDOWN, 'N', FCONTROL | FSHIFT, std::nullopt}, // modifiers must match exactly
        {WM_KEYDOWN, 'N', 0, std::nullopt},
        {WM_CHAR, 'N', FCONTROL, std::nullopt}, // a virtual-key entry ignores characters
        {WM_CHAR, 26, FCONTROL, 0xE12B},        // "^Z": the character control-Z
        {WM_CHAR, 'a', 0, 32800},
        {WM_CHAR, 'A', 0, std::nullopt},       // characters keep their case
        {WM_SYSCHAR, 'a', FALT, std::nullopt}, // ALT held where the entry has none
        {WM_KEYDOWN, 'A', 0, std::nullopt},    // a character entry ignores key presses
        {WM_SYSKEYDOWN, VK_F1, FSHIFT | FALT, 32801},
        {WM_KEYDOWN, 'X', 0, 32802}, // "x" with VIRTKEY is the X key
        {WM_KEYUP, 'X', 0, std::nullopt},
    };
    for (const Case& c : cases) {
        MSG msg;
        msg.message = c.message;
        msg.wParam = c.key;
        // The message and key are streamed so that a failure names its row in the table.
        EXPECT_EQ(MatchAccelerator(table, msg, c.held), c.command) << c.message << " " << c.key;
    }
}
