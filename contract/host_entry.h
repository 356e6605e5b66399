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
// The panel services (lookup_var and the rest) run at the module's control word too: 53 bits with
// every exception masked is harmless to the host's code, and so the element callbacks that the
// update service calls find the module's word already set and need not change it. Whatever word a
// service hands back, the module's is set again before the module computes on (keepModuleWord).
#pragma once

#include <cstdint>
#include <type_traits>

#include "contract/panel_abi.h"

// Precision 53 bits (bits 8-9: 10), rounding to the nearest (bits 10-11: 00), the six exception
// masks set (bits 0-5), as Windows starts every thread.
inline constexpr uint16_t kModuleControlWord = 0x027F;
constexpr uint16_t kX87ExceptionMasks = 0x003F;

// The module's control word as the x87 reports it once loaded, taken at every load: what the word
// found on entry is compared with to tell that the module's is in force. A processor reports the
// word it was given; valgrind, which computes every x87 operation as a double whatever the
// precision, reports 64 bits, and so its counts see the path a processor takes.
inline uint16_t moduleWordAsRead = kModuleControlWord;
// The word found on entry, in a slot of the module's own rather than on the stack, so that the entry
// needs no frame: the panel system calls a module on one thread (its state is module-level anyway),
// and nothing runs between the store and the comparison.
inline uint16_t entryWordFound = 0;

inline uint16_t x87ControlWord() {
    uint16_t word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

inline void setX87ControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word) : "memory"); }

inline void loadModuleWord() {
    __asm__ volatile("fldcw %1\n\tfnstcw %0" : "=m"(moduleWordAsRead) : "m"(kModuleControlWord) : "memory");
}

// The module's control word, set again if it is not in force (after a panel service).
inline void keepModuleWord() {
    if (x87ControlWord() != moduleWordAsRead) [[unlikely]] loadModuleWord();
}

// Back to a caller whose word is not the module's. A caller that lets an exception trap would find
// the flags of the module's masked ones (an inexact result sets one on nearly every operation):
// they are cleared first.
inline void giveBackControlWord(uint16_t caller) {
    if ((caller & kX87ExceptionMasks) != kX87ExceptionMasks) __asm__ volatile("fnclex" : : : "memory");
    setX87ControlWord(caller);
}

// A result goes back through memory, so that a caller at another precision gets a double, never a
// value beyond a double's range that the x87 register could still hold. (Loading it again is exact
// at any precision.)
template <typename Result>
inline void asDouble(Result& result) {
    if constexpr (std::is_floating_point_v<Result>) __asm__ volatile("" : "+m"(result));
}

// The entry where the caller's word is not the module's: the module's for the routine, the
// caller's back after it.
template <auto routine, typename Result, typename... Args>
[[gnu::noinline]] Result PANEL_STDCALL switchedEntryOf(Args... args) {
    const uint16_t caller = x87ControlWord();
    loadModuleWord();
    if constexpr (std::is_void_v<Result>) {
        routine(args...);
        giveBackControlWord(caller);
    } else {
        Result result = routine(args...);
        asDouble(result);
        giveBackControlWord(caller);
        return result;
    }
}

template <auto routine, typename Result, typename... Args>
Result PANEL_STDCALL hostEntryOf(Args... args) {
    // Called within the module's own call (from a service the module called), or by a host that
    // keeps the module's word: nothing to change or give back. The result is handed on as the
    // routine leaves it: at 53 bits a double, unless it lies beyond a double's range, where the
    // caller's own store of it gives what ours would.
    __asm__ volatile("fnstcw %0" : "=m"(entryWordFound));
    if (entryWordFound == moduleWordAsRead) [[likely]] return routine(args...);
    return switchedEntryOf<routine, Result, Args...>(args...);
}

template <auto routine, typename Result, typename... Args>
constexpr auto hostEntryFor(Result(PANEL_STDCALL*)(Args...)) {
    return &hostEntryOf<routine, Result, Args...>;
}

// The routine as the host calls it: same signature, at the module's control word.
template <auto routine>
inline constexpr auto hostEntry = hostEntryFor<routine>(routine);
