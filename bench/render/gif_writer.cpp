#include "bench/render/gif_writer.h"

#include <cstring>
#include <memory>

namespace bench {

namespace {

constexpr int kRedLevels = 6, kGreenLevels = 7, kBlueLevels = 6;
constexpr int kPaletteSize = 256;
constexpr int kMinCodeSize = 8;
constexpr uint32_t kClearCode = 1u << kMinCodeSize;
constexpr uint32_t kEndCode = kClearCode + 1;
constexpr uint32_t kMaxCode = 4095;
constexpr int kMaxCodeBits = 12;
constexpr size_t kSubBlockBytes = 255;

uint8_t level(uint32_t channel, int levels) { return static_cast<uint8_t>((channel * (levels - 1) + 127) / 255); }

void le16(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

class BitWriter {
public:
    void write(uint32_t code, int bits) {
        buffer_ |= code << used_;
        used_ += bits;
        while (used_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(buffer_ & 0xFF));
            buffer_ >>= 8;
            used_ -= 8;
        }
    }
    std::vector<uint8_t> finish() {
        if (used_ > 0) bytes_.push_back(static_cast<uint8_t>(buffer_ & 0xFF));
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    uint32_t buffer_ = 0;
    int used_ = 0;
};

}  // namespace

uint8_t gifPaletteIndex(uint32_t rgb) {
    const uint8_t r = level((rgb >> 16) & 0xFF, kRedLevels);
    const uint8_t g = level((rgb >> 8) & 0xFF, kGreenLevels);
    const uint8_t b = level(rgb & 0xFF, kBlueLevels);
    return static_cast<uint8_t>((r * kGreenLevels + g) * kBlueLevels + b);
}

uint32_t gifPaletteColour(uint8_t index) {
    if (index >= kRedLevels * kGreenLevels * kBlueLevels) return 0;
    const uint32_t b = index % kBlueLevels, g = index / kBlueLevels % kGreenLevels, r = index / (kBlueLevels * kGreenLevels);
    return ((r * 255 / (kRedLevels - 1)) << 16) | ((g * 255 / (kGreenLevels - 1)) << 8) | (b * 255 / (kBlueLevels - 1));
}

std::vector<uint8_t> gifLzw(const std::vector<uint8_t>& indices) {
    // The code table as a tree: child code of (prefix code, next byte), 0 for none.
    auto table = std::make_unique<uint16_t[]>((kMaxCode + 1) * kPaletteSize);
    const auto clear = [&] { std::memset(table.get(), 0, sizeof(uint16_t) * (kMaxCode + 1) * kPaletteSize); };
    clear();
    BitWriter bits;
    int codeSize = kMinCodeSize + 1;
    uint32_t lastCode = kEndCode;
    bits.write(kClearCode, codeSize);
    int32_t current = -1;
    for (uint8_t byte : indices) {
        if (current < 0) {
            current = byte;
            continue;
        }
        const uint16_t child = table[static_cast<size_t>(current) * kPaletteSize + byte];
        if (child != 0) {
            current = child;
            continue;
        }
        bits.write(static_cast<uint32_t>(current), codeSize);
        table[static_cast<size_t>(current) * kPaletteSize + byte] = static_cast<uint16_t>(++lastCode);
        if (lastCode >= (1u << codeSize) && codeSize < kMaxCodeBits) ++codeSize;
        if (lastCode == kMaxCode) {
            bits.write(kClearCode, codeSize);
            clear();
            codeSize = kMinCodeSize + 1;
            lastCode = kEndCode;
        }
        current = byte;
    }
    if (current >= 0) bits.write(static_cast<uint32_t>(current), codeSize);
    bits.write(kEndCode, codeSize);
    const std::vector<uint8_t> packed = bits.finish();
    std::vector<uint8_t> out;
    out.reserve(packed.size() + packed.size() / kSubBlockBytes + 2);
    for (size_t i = 0; i < packed.size(); i += kSubBlockBytes) {
        const size_t n = std::min(kSubBlockBytes, packed.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i), packed.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
    return out;
}

GifWriter::GifWriter(std::filesystem::path file, int delayCs) : file_(std::move(file)), delayCs_(delayCs) {}

GifWriter::~GifWriter() {
    try {
        finish();
    } catch (...) {
        // a destructor does not throw; finish() reports when called directly
    }
}

void GifWriter::start(int widthPx, int heightPx) {
    widthPx_ = widthPx;
    heightPx_ = heightPx;
    out_.open(file_, std::ios::binary);
    if (!out_) throw RenderError(file_.string() + ": cannot be written");
    std::vector<uint8_t> h = {'G', 'I', 'F', '8', '9', 'a'};
    le16(h, widthPx);
    le16(h, heightPx);
    h.insert(h.end(), {0xF7, 0x00, 0x00});  // global palette of 256 entries, background 0
    for (int i = 0; i < kPaletteSize; ++i) {
        const uint32_t c = gifPaletteColour(static_cast<uint8_t>(i));
        h.insert(h.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
    // Loop for ever.
    const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    h.insert(h.end(), std::begin(loop), std::end(loop));
    out_.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
}

std::vector<uint8_t> GifWriter::indices(const Image& frame) const {
    std::vector<uint8_t> pixels(static_cast<size_t>(widthPx_) * heightPx_, gifPaletteIndex(0));
    cairo_surface_flush(frame.surface());
    const unsigned char* data = cairo_image_surface_get_data(frame.surface());
    const int stride = cairo_image_surface_get_stride(frame.surface());
    for (int y = 0; y < std::min(heightPx_, frame.height()); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < std::min(widthPx_, frame.width()); ++x)
            pixels[static_cast<size_t>(y) * widthPx_ + x] = gifPaletteIndex(row[x] & 0x00FFFFFFu);  // over black
    }
    return pixels;
}

void GifWriter::add(const Image& frame) {
    if (finished_) throw RenderError(file_.string() + ": the animation is finished already");
    if (frames_ == 0) start(frame.width(), frame.height());
    std::vector<uint8_t> block = {0x21, 0xF9, 0x04, 0x00};  // graphic control: the frame's delay
    le16(block, delayCs_);
    block.insert(block.end(), {0x00, 0x00, 0x2C});
    le16(block, 0);
    le16(block, 0);
    le16(block, widthPx_);
    le16(block, heightPx_);
    block.insert(block.end(), {0x00, static_cast<uint8_t>(kMinCodeSize)});
    const std::vector<uint8_t> data = gifLzw(indices(frame));
    block.insert(block.end(), data.begin(), data.end());
    out_.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    ++frames_;
}

void GifWriter::finish() {
    if (finished_) return;
    finished_ = true;
    if (frames_ == 0) return;  // no frame, no file
    out_.put(0x3B);
    out_.close();
    if (!out_) throw RenderError(file_.string() + ": writing failed");
}

}  // namespace bench
