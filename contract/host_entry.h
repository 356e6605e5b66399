// The x87 floating-point unit as the modules' arithmetic needs it, whatever the caller left.
//
// The modules compute with the x87 (no MMX or SSE, so that they run on every processor the
// simulator runs on). Their arithmetic is IEEE double, which the x87 gives only at 53-bit
// precision; the simulator's Direct3D device leaves it at 24 bits, other hosts at 64. So every
// routine the panel system calls is entered through hostEntry<routine>: it sets the module's
// control word (53-bit precision, rounding to the nearest, every exception masked), runs the
// routine and gives the caller its own control word back. The records name the entries, never the
// routines themselves: callbacks.h and panel_services.h declare the routines in a namespace of their
// own and the entries under the names the records use.
//
// While a routine calls a panel service (lookup_var and the rest), the host runs at the control
// word it called the module with: the host's code in the host's arithmetic, the module's in its own.
#pragma once

#include <cstdint>
#include <type_traits>

#include "contract/panel_abi.h"

// Precision 53 bits (bits 8-9: 10), rounding to the nearest (bits 10-11: 00), the six exception
// masks set (bits 0-5), as Windows starts every thread.
constexpr uint16_t kModuleControlWord = 0x027F;
constexpr uint16_t kX87ExceptionMasks = 0x003F;

// The control word of the host's latest call into the module, for the services.
extern uint16_t hostControlWord;

inline uint16_t x87ControlWord() {
    uint16_t word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

inline void setX87ControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word) : "memory"); }

// Into the module: the caller's control word, to be handed to leaveModule.
inline uint16_t enterModule() {
    const uint16_t caller = x87ControlWord();
    if (caller != kModuleControlWord) setX87ControlWord(kModuleControlWord);
    const uint16_t outerHost = hostControlWord;
    hostControlWord = caller;
    return outerHost;
}

// Back to the caller. A caller that lets an exception trap would find the flags of the module's
// masked ones (an inexact result sets one on nearly every operation): they are cleared first.
inline void leaveModule(uint16_t outerHost) {
    const uint16_t caller = hostControlWord;
    hostControlWord = outerHost;
    if ((caller & kX87ExceptionMasks) != kX87ExceptionMasks) __asm__ volatile("fnclex" : : : "memory");
    if (caller != kModuleControlWord) setX87ControlWord(caller);
}

// Around a panel service: the host's control word while the host runs, the module's after.
inline void toHost() {
    if (hostControlWord != kModuleControlWord) {
        if ((hostControlWord & kX87ExceptionMasks) != kX87ExceptionMasks) __asm__ volatile("fnclex" : : : "memory");
        setX87ControlWord(hostControlWord);
    }
}
inline void backFromHost() {
    if (hostControlWord != kModuleControlWord) setX87ControlWord(kModuleControlWord);
}

template <auto routine, typename Result, typename... Args>
Result PANEL_STDCALL hostEntryOf(Args... args) {
    const uint16_t outerHost = enterModule();
    if constexpr (std::is_void_v<Result>) {
        routine(args...);
        leaveModule(outerHost);
    } else if constexpr (std::is_floating_point_v<Result>) {
        // Stored, so that the caller gets a double, never a value beyond a double's range that
        // the x87 register could still hold. (Loading it again is exact at any precision.)
        volatile Result result = routine(args...);
        leaveModule(outerHost);
        return result;
    } else {
        const Result result = routine(args...);
        leaveModule(outerHost);
        return result;
    }
}

template <auto routine, typename Result, typename... Args>
constexpr auto hostEntryFor(Result(PANEL_STDCALL*)(Args...)) {
    return &hostEntryOf<routine, Result, Args...>;
}

// The routine as the host calls it: same signature, at the module's control word.
template <auto routine>
inline constexpr auto hostEntry = hostEntryFor<routine>(routine);
