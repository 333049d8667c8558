/*
 * Turns a resource name into an accelerator handle and a keyboard message into a command. The
 * handle is the table's own address, so AcceleratorEntries checks it against the registered tables
 * before reading through it.
 */
#include "platform/gui/accelerators.h"

#include "platform/gui/messages.h"
#include "platform/gui/resources.h"

HACCEL LoadAccelerators(HINSTANCE /*instance*/, LPCTSTR name) {
    std::optional<UINT> id = platform::res::IdOf(name);
    const platform::res::AcceleratorTable* table = id ? platform::res::FindAccelerators(*id) : nullptr;
    if (!table) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HACCEL>(const_cast<platform::res::AcceleratorTable*>(table));
}

namespace platform::res {

std::span<const ACCEL> AcceleratorEntries(HACCEL handle) {
    auto* table = reinterpret_cast<const AcceleratorTable*>(handle);
    if (!IsRegisteredAcceleratorTable(table))
        return {};
    return table->entries;
}

std::optional<WORD> MatchAccelerator(HACCEL table, const MSG& message, BYTE heldModifiers) {
    const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    const bool character = message.message == WM_CHAR || message.message == WM_SYSCHAR;
    if (!keyDown && !character)
        return std::nullopt;
    // Other bits of heldModifiers are dropped, so the tests below compare modifiers alone.
    const BYTE held = heldModifiers & (FSHIFT | FCONTROL | FALT);
    // An unregistered handle yields an empty span and so ends in nullopt.
    for (const ACCEL& entry : AcceleratorEntries(table)) {
        if (entry.key != message.wParam)
            continue;
        // Modifiers must be equal, not merely included: with FCONTROL and FSHIFT held, an entry
        // asking for FCONTROL alone is passed over.
        if (entry.fVirt & FVIRTKEY) {
            if (keyDown && (entry.fVirt & (FSHIFT | FCONTROL | FALT)) == held)
                return entry.cmd;
        } else if (character && (entry.fVirt & FALT) == (held & FALT)) {
            return entry.cmd;
        }
    }
    return std::nullopt;
}

} // namespace platform::res
