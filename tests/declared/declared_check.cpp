// The panel system's view of a module: every record reached from Linkage, read by byte offset.
#include "declared_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Record::pointer() turns a 4-byte slot straight into an address, which gives a usable pointer
// only when the checking program is itself 32-bit. A 64-bit build stops here instead of reading
// through cut-off addresses.
static_assert(sizeof(void*) == 4, "the records are read as a 32-bit panel system reads them");

namespace declared {
namespace {

// Pads to eight digits so that two masks line up digit by digit in a finding: 0x13 becomes
// 0x00000013.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The shortest text that reads back as the same double.
std::string number(double value) {
    // The longest %.17g text is 24 characters, as in a negative number with a three-digit
    // exponent, so 32 bytes leave room for the NUL.
    char text[32];
    // Raises the precision until the text parses back to the same value: 0.6 stops at one digit.
    // Seventeen digits are enough for any finite double. A NaN never compares equal, so the loop
    // runs out and its last text is used.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

// The limit is tested before the character, so a fixed-width field with no NUL is not read past
// its end, and a long text behind a pointer is cut short in the report.
std::string quoted(const char* text, size_t limit) {
    std::string out = "\"";
    for (size_t i = 0; i < limit && text[i] != '\0'; ++i) out += text[i];
    return out + "\"";
}

// One record at an address: typed reads at given offsets, each compared with its declared value.
// Whatever no read has named must be zero; finish() says so for every word that is not.
class Record {
public:
    // The base address is not tested here, so callers rule out null before they build a record on
    // a pointer they followed. The byte count decides how far finish() looks; it does not bound
    // the typed reads, so an offset must lie inside real memory.
    Record(std::vector<std::string>& findings, std::string where, const void* base, uint32_t bytes)
        : findings_(findings), where_(std::move(where)), base_(static_cast<const uint8_t*>(base)),
          named_(bytes, false) {}

    template <typename T>
    T read(uint32_t offset) {
        T value;
        // Copying the bytes avoids any alignment or aliasing demand on the address, which is
        // computed from plain offsets.
        std::memcpy(&value, base_ + offset, sizeof value);
        // Marks the bytes just read as accounted for. The second bound keeps the marking inside
        // the flag array when a value reaches past the declared size.
        for (uint32_t i = 0; i < sizeof value && offset + i < named_.size(); ++i) named_[offset + i] = true;
        return value;
    }

    // Reading a slot this way is enough to exempt it from finish(), so the caller must judge the
    // value itself or a wrong pointer goes unreported.
    uintptr_t pointer(uint32_t offset) { return read<uint32_t>(offset); }

    void int32(const char* what, uint32_t offset, int32_t declared) {
        const int32_t value = read<int32_t>(offset);
        if (value != declared) report(what, offset, std::to_string(declared), std::to_string(value));
    }
    void flags(const char* what, uint32_t offset, uint32_t declared) {
        const uint32_t value = read<uint32_t>(offset);
        if (value != declared) report(what, offset, hex(declared), hex(value));
    }
    void uint16(const char* what, uint32_t offset, uint16_t declared) {
        const uint16_t value = read<uint16_t>(offset);
        if (value != declared) report(what, offset, std::to_string(declared), std::to_string(value));
    }
    // Names one byte only. The character set at offset 284 leaves bytes 285 to 287 unnamed, so
    // finish() still demands that they are zero; uint16() likewise leaves the rest of its word to
    // that test.
    void uint8(const char* what, uint32_t offset, uint8_t declared) {
        const uint8_t value = read<uint8_t>(offset);
        if (value != declared) report(what, offset, std::to_string(declared), std::to_string(value));
    }
    void float32(const char* what, uint32_t offset, float declared) {
        const float value = read<float>(offset);
        // The comparison is exact, with no tolerance. A NaN in the module equals nothing and is
        // reported, while -0.0 passes where 0 is declared.
        if (!(value == declared)) report(what, offset, number(declared), number(value));
    }
    void float64(const char* what, uint32_t offset, double declared) {
        const double value = read<double>(offset);
        if (!(value == declared)) report(what, offset, number(declared), number(value));
    }
    // A text held in the record: the characters, then NULs to the end of the field.
    void inlineText(const char* what, uint32_t offset, uint32_t bytes, const char* declared) {
        // Builds the whole field as it should look: "GLASS GAUGE" is 11 characters followed by 21
        // NULs in a 32-byte field. The declared text must not be longer than the field, since the
        // copy below takes its full length.
        std::vector<char> expected(bytes, '\0');
        std::memcpy(expected.data(), declared, std::strlen(declared));
        // This field bypasses read(), so its bytes are marked by hand. There is no bound here: the
        // field must fit in the size given to the record, as 248 + 32 does in a string record of
        // 324.
        for (uint32_t i = 0; i < bytes; ++i) named_[offset + i] = true;
        if (std::memcmp(base_ + offset, expected.data(), bytes) != 0) {
            // quoted() stops at the first NUL, so both texts can look identical when only the
            // padding differs; the suffix tells the reader where else to look.
            report(what, offset, quoted(declared, bytes), quoted(reinterpret_cast<const char*>(base_ + offset), bytes) +
                                                              " (or bytes after its NUL)");
        }
    }
    void textPointer(const char* what, uint32_t offset, const char* declared) {
        const auto* value = reinterpret_cast<const char*>(pointer(offset));
        // Null has to be ruled out before strcmp follows the pointer. The 64-character limit below
        // shortens only the report, so the text itself must end in a NUL.
        if (value == nullptr) {
            report(what, offset, quoted(declared, 64), "null");
        } else if (std::strcmp(value, declared) != 0) {
            report(what, offset, quoted(declared, 64), quoted(value, 64));
        }
    }
    // A routine or callback slot: set where one is declared, null where none is.
    void routine(const char* what, uint32_t offset, bool declared) {
        // A routine's address depends on where the module is loaded, so only its presence can be
        // compared.
        const uintptr_t value = pointer(offset);
        if ((value != 0) != declared) report(what, offset, declared ? "a routine" : "null", value ? hex(value) : "null");
    }
    void samePointer(const char* what, uint32_t offset, uintptr_t declared, const char* declaredName) {
        const uintptr_t value = pointer(offset);
        if (value != declared) report(what, offset, std::string(declaredName) + " " + hex(declared), hex(value));
    }
    void null(const char* what, uint32_t offset) { samePointer(what, offset, 0, "null"); }

    // Adds a line and lets the check go on, so one run can list many differences. A wrong Linkage
    // flag reads like "tovrel Linkage: flags @12: declared 0x00000000, read 0x00000001".
    void report(const std::string& what, uint32_t offset, const std::string& declared, const std::string& value) {
        findings_.push_back(where_ + ": " + what + " @" + std::to_string(offset) + ": declared " + declared +
                            ", read " + value);
    }

    // Must come after the last read of the record, because a field not yet named by then is
    // reported if it holds anything but zero. A record on which this is never called gets no such
    // test.
    void finish() {
        for (uint32_t word = 0; word < named_.size(); word += 4) {
            uint32_t value = 0;
            bool unnamed = false;
            for (uint32_t i = word; i < word + 4 && i < named_.size(); ++i) {
                if (named_[i]) continue;
                unnamed = true;
                // Only unnamed bytes enter the value, each at its little-endian place. With the
                // character set named at 284 and a stray 2 in byte 285, the report shows
                // 0x00000200 at offset 284.
                value |= static_cast<uint32_t>(base_[i]) << (8 * (i - word));
            }
            if (unnamed && value != 0) report("a field that no declaration fills", word, "0", hex(value));
        }
    }

private:
    // Shared by the records of one check, so findings stand in the order they were made. The list
    // must outlive the record.
    std::vector<std::string>& findings_;
    std::string where_;
    const uint8_t* base_;
    // One flag per byte rather than per word, because some fields fill only part of a word.
    std::vector<bool> named_;
};

uint32_t recordBytes(Kind kind) {
    switch (kind) {
    case kStaticImage: return at::staticImage::bytes;
    case kNeedle: return at::needle::bytes;
    case kString: return at::string::bytes;
    case kSlider: return at::slider::bytes;
    case kIcon: return at::icon::bytes;
    case kSprite: return at::sprite::bytes;
    }
    return 0;
}

void checkFailures(std::vector<std::string>& findings, const std::string& where, uintptr_t list,
                   const FailureEntry* declared) {
    // The list carries no count, so the declared array must end with a key of 0. That closing
    // record is checked too, including its action and reserved word.
    for (uint32_t i = 0;; ++i) {
        Record record(findings, where + " failure record " + std::to_string(i),
                      reinterpret_cast<const void*>(list + i * at::failure::bytes), at::failure::bytes);
        const int32_t key = record.read<int32_t>(at::failure::key);
        record.int32("key", at::failure::key, declared[i].key);
        record.int32("action", at::failure::action, declared[i].action);
        record.null("reserved word", at::failure::reserved);
        record.finish();
        // Stops at whichever list ends first, so neither is read past its end. If the module's
        // list is shorter or longer than declared, the key comparison above has already reported
        // it.
        if (declared[i].key == 0 || key == 0) return;
    }
}

// An absent axis needs no case of its own: it is declared as token 0, scale 0 and no callback, so
// the same three checks demand empty fields.
void checkAxis(Record& record, const char* name, uint32_t source, uint32_t scale, uint32_t callback,
               const Axis& declared) {
    const std::string axis = name;
    record.int32((axis + " source token").c_str(), source, declared.token);
    record.float64((axis + " scale").c_str(), scale, declared.scale);
    record.routine((axis + " callback").c_str(), callback, declared.callback);
}

void checkKindPart(Record& record, const Element& e) {
    switch (e.kind) {
    case kStaticImage:
        // Nothing to compare, but the bytes from 60 to 95 stay unnamed, so finish() requires them
        // to be zero.
        break;
    case kIcon:
        record.int32("source token", at::icon::source, e.icon.sourceToken);
        record.int32("switch type", at::icon::switchType, e.icon.switchType);
        record.int32("switch count (the host's)", at::icon::switchCount, 0);
        record.int32("icon count", at::icon::imageCount, e.icon.imageCount);
        record.routine("callback", at::icon::callback, true);
        break;
    case kNeedle:
        record.int32("source token", at::needle::source, e.needle.sourceToken);
        record.null("nonlinearity table", at::needle::nonlinearityTable);
        record.int32("nonlinearity entry count", at::needle::nonlinearityCount, 0);
        record.int32("degrees per tick", at::needle::maxDegreesPerTick, 0);
        record.routine("callback", at::needle::callback, true);
        break;
    case kSlider:
        checkAxis(record, "x", at::slider::sourceX, at::slider::scaleX, at::slider::callbackX, e.slider.x);
        checkAxis(record, "y", at::slider::sourceY, at::slider::scaleY, at::slider::callbackY, e.slider.y);
        break;
    case kSprite:
        checkAxis(record, "x", at::sprite::sourceX, at::sprite::scaleX, at::sprite::callbackX, e.sprite.x);
        checkAxis(record, "y", at::sprite::sourceY, at::sprite::scaleY, at::sprite::callbackY, e.sprite.y);
        checkAxis(record, "rotation", at::sprite::sourceRotation, at::sprite::scaleRotation,
                  at::sprite::callbackRotation, e.sprite.rotation);
        record.float32("texture scale x", at::sprite::textureScaleX, e.sprite.textureScaleX);
        record.float32("texture scale y", at::sprite::textureScaleY, e.sprite.textureScaleY);
        break;
    case kString: {
        const StringPart& t = e.text;
        const char* sourceNames[3] = {"first source token", "second source token", "third source token"};
        for (int i = 0; i < 3; ++i) record.int32(sourceNames[i], at::string::sources[i], t.sourceTokens[i]);
        record.null("text buffer", at::string::text);
        record.null("old text", at::string::textOld);
        record.int32("box width", at::string::boxWidth, t.boxWidth);
        record.int32("box height", at::string::boxHeight, t.boxHeight);
        record.flags("text colour", at::string::textColor, t.textColor);
        record.flags("background colour", at::string::backgroundColor, t.backgroundColor);
        record.flags("highlight colour", at::string::highlightColor, t.highlightColor);
        record.inlineText("font face", at::string::fontFace, at::string::fontFaceBytes, t.fontFace);
        record.int32("font weight", at::string::fontWeight, t.fontWeight);
        record.uint8("character set", at::string::charset, t.charset);
        record.flags("DrawText flags", at::string::drawTextFlags, t.drawTextFlags);
        record.uint16("character count", at::string::maxChars, t.maxChars);
        record.null("highlight list", at::string::highlightList);
        record.int32("font size", at::string::fontSize, t.fontSize);
        record.routine("callback", at::string::callback, true);
        break;
    }
    }
}

// One layer; returns the address of the layer above it (0 for none).
uintptr_t checkElement(std::vector<std::string>& findings, const std::string& module, uint32_t layer,
                       uint32_t layers, const Element& e, uintptr_t address, uintptr_t gauge) {
    const std::string where = module + " layer " + std::to_string(layer + 1) + " " + e.name;
    const auto* base = reinterpret_cast<const void*>(address);
    // The kind has to be known before the record's size can be chosen, so a temporary four-byte
    // view reads it first. The proper view below reads it again, compares it and marks it as
    // named.
    const int32_t kind = Record(findings, where, base, 4).read<int32_t>(at::header::kind);
    // A record of another kind is read only as far as the common part goes.
    Record record(findings, where, base, kind == e.kind ? recordBytes(e.kind) : at::header::bytes);
    record.int32("kind", at::header::kind, e.kind);
    record.int32("bitmap", at::header::bitmap, e.bitmap);
    record.int32("position x", at::header::x, e.x);
    record.int32("position y", at::header::y, e.y);
    record.int32("offset x", at::header::offsetX, e.offsetX);
    record.int32("offset y", at::header::offsetY, e.offsetY);
    record.samePointer("owning gauge", at::header::gauge, gauge, "the descriptor");
    record.flags("image flags", at::header::imageFlags, e.imageFlags);
    // Read once for the three cases below: an unwanted list is reported but not followed, a
    // missing one is reported, and one that is both declared and present is compared record by
    // record.
    const uintptr_t failures = record.pointer(at::header::failures);
    if (e.failures == nullptr) {
        if (failures != 0) record.report("failure list", at::header::failures, "null", hex(failures));
    } else if (failures == 0) {
        record.report("failure list", at::header::failures, "a failure list", "null");
    } else {
        checkFailures(findings, where, failures, e.failures);
    }
    // In a record of another kind the offsets from 60 on mean something else, and the view covers
    // only the common part; comparing them would report noise and mark bytes outside its flags.
    if (kind == e.kind) checkKindPart(record, e);

    uintptr_t above = 0;
    const uintptr_t next = record.pointer(at::header::nextList);
    // The top layer must have no next list. A pointer found there is reported but not followed,
    // and the returned address stays 0.
    if (layer + 1 == layers) {
        if (next != 0) record.report("next list", at::header::nextList, "null (the top layer)", hex(next));
    } else if (next == 0) {
        record.report("next list", at::header::nextList, "the layer above", "null");
    } else {
        // A next list is two slots, one layer and a closing null, so the chain never branches.
        Record list(findings, where + " next list", reinterpret_cast<const void*>(next), 8);
        above = list.pointer(0);
        if (above == 0) list.report("entry 0", 0, "the layer above", "null");
        list.null("closing entry", 4);
    }
    // Comes last because the failure and next-list slots are named only by the reads above;
    // earlier, valid pointers there would be reported as undeclared fields.
    record.finish();
    return above;
}

}  // namespace

// Follows the module's own pointers from one record to the next, so a null on the way ends the
// part that hangs from it. Both addresses passed in must be valid, and the check has to run before
// a host fills in the import table, because the PANELS pointer must still be null.
std::vector<std::string> checkModule(const Module& expected, const void* linkage, const void* importTable) {
    std::vector<std::string> findings;
    const std::string module = expected.file;

    Record imports(findings, module + " ImportTable", importTable, at::importTable::bytes);
    imports.int32("PANELS entry id", at::importTable::panelsEntryId, kPanelsEntryId);
    imports.null("PANELS pointer (the host fills it)", at::importTable::panels);
    imports.int32("closing id", at::importTable::terminatorId, 0);
    imports.null("closing pointer", at::importTable::terminatorPointer);
    imports.finish();

    Record link(findings, module + " Linkage", linkage, at::linkage::bytes);
    link.int32("module id", at::linkage::moduleId, kModuleId);
    link.routine("module init", at::linkage::init, true);
    link.routine("module deinit", at::linkage::deinit, true);
    const uintptr_t init = link.pointer(at::linkage::init);
    const uintptr_t deinit = link.pointer(at::linkage::deinit);
    // routine() showed only whether the slots are set; this compares them with each other.
    // "tovrel" must hold one address in both slots, "orvane_ehsi" two different ones.
    if ((init == deinit) != expected.oneRoutineForInitAndDeinit) {
        link.report("module deinit", at::linkage::deinit,
                    expected.oneRoutineForInitAndDeinit ? "the init routine" : "a routine of its own", hex(deinit));
    }
    link.flags("flags", at::linkage::flags, 0);
    link.flags("priority", at::linkage::priority, 0);
    link.flags("version", at::linkage::version, expected.linkVersion);
    const uintptr_t gauge = link.pointer(at::linkage::gaugeList);
    // One gauge per module is expected, so the slot after the first descriptor must close the
    // list.
    link.null("gauge list end", at::linkage::gaugeList + 4);
    link.finish();
    // The name, mouse areas and layers are reached through the descriptor, so without it nothing
    // more can be read.
    if (gauge == 0) {
        link.report("gauge list entry 0", at::linkage::gaugeList, "the gauge descriptor", "null");
        return findings;
    }

    const std::string gaugeWhere = module + " GAUGEHDR \"" + expected.gaugeName + "\"";
    Record header(findings, gaugeWhere, reinterpret_cast<const void*>(gauge), at::gauge::bytes);
    header.flags("header version", at::gauge::headerVersion, expected.headerVersion);
    header.textPointer("name", at::gauge::name, expected.gaugeName);
    // Taken here so that finish() counts the slot as named; a null is reported further down, after
    // the mouse areas, which do not depend on it.
    const uintptr_t elementList = header.pointer(at::gauge::elementList);
    const char* routineNames[7] = {"query", "install", "initialize", "update", "generate", "draw", "kill"};
    const uint32_t routineOffsets[7] = {at::gauge::query,    at::gauge::install, at::gauge::initialize,
                                        at::gauge::update,   at::gauge::generate, at::gauge::draw,
                                        at::gauge::kill};
    for (int i = 0; i < 7; ++i) header.routine(routineNames[i], routineOffsets[i], true);
    header.flags("default width in mm", at::gauge::sizeXMm, expected.sizeXMm);
    header.flags("default height in mm", at::gauge::sizeYMm, 0);
    const uintptr_t mouseRects = header.pointer(at::gauge::mouseRects);
    header.routine("gauge callback", at::gauge::serviceCallback, expected.gaugeCallback);
    header.flags("user data", at::gauge::userData, 0);
    header.finish();

    if (expected.mouseAreas == nullptr) {
        if (mouseRects != 0) header.report("mouse areas", at::gauge::mouseRects, "null", hex(mouseRects));
    } else if (mouseRects == 0) {
        header.report("mouse areas", at::gauge::mouseRects, "the mouse-area array", "null");
    } else {
        // Runs by the declared count, which includes the closing row, so that row's kind of 0 is
        // verified as well. A module array with more areas than declared shows up there as a wrong
        // kind.
        for (uint32_t i = 0; i < expected.mouseAreaCount; ++i) {
            const MouseArea& a = expected.mouseAreas[i];
            // The areas lie back to back at a stride of 44 bytes, so area 2 starts 88 bytes into
            // the array.
            Record area(findings, module + " MOUSERECT " + std::to_string(i),
                        reinterpret_cast<const void*>(mouseRects + i * at::mouseRect::bytes), at::mouseRect::bytes);
            area.int32("kind", at::mouseRect::kind, a.kind);
            area.int32("box x", at::mouseRect::x, a.x);
            area.int32("box y", at::mouseRect::y, a.y);
            area.int32("box width", at::mouseRect::width, a.width);
            area.int32("box height", at::mouseRect::height, a.height);
            area.int32("cursor", at::mouseRect::cursor, a.cursor);
            area.int32("help id", at::mouseRect::helpId, 0);
            area.flags("click mask", at::mouseRect::clickMask, a.clickMask);
            area.int32("event id", at::mouseRect::eventId, 0);
            area.routine("handler", at::mouseRect::handler, a.handler);
            area.null("data", at::mouseRect::data);
            area.finish();
        }
    }

    if (elementList == 0) {
        header.report("element list", at::gauge::elementList, "a list with the root element", "null");
        return findings;
    }
    // The descriptor's list holds the bottom layer alone; the others hang from it through their
    // next lists.
    Record roots(findings, gaugeWhere + " element list", reinterpret_cast<const void*>(elementList), 8);
    uintptr_t element = roots.pointer(0);
    roots.null("closing entry", 4);
    for (uint32_t layer = 0; layer < expected.chainLength; ++layer) {
        // A break in the chain leaves no address to go on from, so the remaining layers get this
        // single line instead of one each. A null root gives "ends after 0 layers".
        if (element == 0) {
            findings.push_back(module + ": the chain ends after " + std::to_string(layer) + " layers; " +
                               std::to_string(expected.chainLength) + " are declared");
            break;
        }
        // Each call hands back the layer above. For "tovrel", layer 0 leads to "rangeText", which
        // is layer 1 of 2 and so must have no next list. The descriptor's address goes along to be
        // compared with each layer's owner.
        element = checkElement(findings, module, layer, expected.chainLength, expected.chain[layer], element, gauge);
    }
    return findings;
}

}  // namespace declared
