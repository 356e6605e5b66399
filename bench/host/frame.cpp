/*
 * Writes a gauge's display model as JSON text, one object per element and line, in the order of
 * the frame's elements. writeJsonLines() puts out the fields common to the kinds first, then those
 * of the element's own kind, and last the optional failure list. The small helpers turn text,
 * doubles and bit masks into JSON values, so that odd input still gives a line that parses.
 */
#include "frame.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "contract/panel_abi.h"
#include "element_names.h"

namespace bench {

// With bitmapId 100 and imageIndex 2, a drawn icon shows bitmap 102. The drawn test comes first,
// so a hidden or failed element gives -1 whatever its kind.
int32_t ElementFrame::shownBitmap() const {
    if (!drawn) return -1;
    if (kind == ELEMENT_KIND_ICON) return imageIndex < 0 ? -1 : bitmapId + imageIndex;
    if (kind == ELEMENT_KIND_STRING) return -1;
    return bitmapId;
}

// An unlisted kind keeps its number in the name, such as "kind42", so traces can still tell such
// kinds apart.
std::string kindName(int32_t kind) {
    switch (kind) {
        case ELEMENT_KIND_STATIC_IMAGE: return "static";
        case ELEMENT_KIND_NEEDLE: return "needle";
        case ELEMENT_KIND_STRING: return "string";
        case ELEMENT_KIND_SLIDER: return "slider";
        case ELEMENT_KIND_ICON: return "icon";
        case ELEMENT_KIND_SPRITE: return "sprite";
        default: return "kind" + std::to_string(kind);
    }
}

std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    // The loop variable is unsigned so that bytes from 0x80 up do not turn negative, which would
    // pass the control character test and print as eight hex digits.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

static std::string number(double value) {
    // JSON has no literals for NaN and the infinities, so they go out as quoted strings; a reader
    // must expect either a number or a string in these fields.
    if (!std::isfinite(value)) return std::isnan(value) ? "\"nan\"" : (value > 0 ? "\"inf\"" : "\"-inf\"");
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

static std::string hex(uint32_t value) {
    char buffer[16];
    // Quoted because JSON has no hex numbers. Six digits are the minimum, not a limit: 0xFF gives
    // "0x0000FF", while a bitmap id of -1, cast to unsigned, gives "0xFFFFFFFF".
    std::snprintf(buffer, sizeof buffer, "\"0x%06X\"", value);
    return buffer;
}

void writeJsonLines(std::ostream& out, const Frame& frame) {
    for (const ElementFrame& e : frame.elements) {
        out << "{\"gauge\":" << jsonQuote(frame.gauge) << ",\"index\":" << e.index;
        // The field is left out, not written empty, when the gauge or the index has no known name.
        if (const std::string name = elementName(frame.gauge, e.index); !name.empty()) out << ",\"name\":" << jsonQuote(name);
        out << ",\"kind\":\"" << kindName(e.kind) << "\"";
        if (e.kind != ELEMENT_KIND_STRING) out << ",\"bitmap\":" << hex(static_cast<uint32_t>(e.bitmapId));
        out << ",\"x\":" << e.x << ",\"y\":" << e.y << ",\"flags\":" << hex(e.imageFlags)
            << ",\"drawn\":" << (e.drawn ? "true" : "false") << ",\"hidden\":" << (e.hidden ? "true" : "false")
            << ",\"failed\":" << (e.failed ? "true" : "false") << ",\"lookups\":" << e.lookups;
        switch (e.kind) {
            case ELEMENT_KIND_NEEDLE:
                // offsetX and offsetY serve two kinds: here they are the needle's pivot in its
                // bitmap, for a sprite the texture centre.
                out << ",\"pivotX\":" << e.offsetX << ",\"pivotY\":" << e.offsetY << ",\"angle\":" << number(e.angleDeg);
                break;
            case ELEMENT_KIND_SLIDER:
                out << ",\"valueX\":" << number(e.valueX) << ",\"valueY\":" << number(e.valueY)
                    << ",\"scaleX\":" << number(e.scaleX) << ",\"scaleY\":" << number(e.scaleY);
                break;
            case ELEMENT_KIND_SPRITE:
                out << ",\"centreX\":" << e.offsetX << ",\"centreY\":" << e.offsetY << ",\"valueX\":" << number(e.valueX)
                    << ",\"valueY\":" << number(e.valueY) << ",\"rotation\":" << number(e.valueRotation)
                    << ",\"scaleX\":" << number(e.scaleX) << ",\"scaleY\":" << number(e.scaleY)
                    << ",\"scaleRotation\":" << number(e.scaleRotation);
                break;
            case ELEMENT_KIND_ICON:
                out << ",\"value\":" << number(e.iconValue) << ",\"images\":" << e.imageCount
                    << ",\"image\":" << e.imageIndex;
                break;
            case ELEMENT_KIND_STRING:
                out << ",\"text\":" << jsonQuote(e.text) << ",\"value\":" << number(e.stringValue)
                    << ",\"width\":" << e.boxWidth << ",\"height\":" << e.boxHeight << ",\"chars\":" << e.maxChars
                    << ",\"textColor\":" << hex(e.textColor) << ",\"backgroundColor\":" << hex(e.backgroundColor)
                    << ",\"highlightColor\":" << hex(e.highlightColor) << ",\"font\":" << jsonQuote(e.fontFace)
                    << ",\"weight\":" << e.fontWeight << ",\"charset\":" << e.charset
                    << ",\"drawTextFlags\":" << e.drawTextFlags;
                // Written only when true, so a reader takes its absence as false; the failures
                // array below likewise appears only when it has keys.
                if (e.textOverrun) out << ",\"textOverrun\":true";
                break;
            default:
                break;
        }
        if (!e.failureKeys.empty()) {
            out << ",\"failures\":[";
            for (size_t i = 0; i < e.failureKeys.size(); ++i) out << (i ? "," : "") << e.failureKeys[i];
            out << "]";
        }
        // jsonQuote() escapes line breaks inside texts, so this newline is the only one in a
        // record and a reader can split on lines.
        out << "}\n";
    }
}

}  // namespace bench
