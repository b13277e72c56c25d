/*
 * Tells a picture's format from the bytes in the file, so a test can catch a picture whose content
 * does not match its extension, and measures a PNG. Each query reads the file afresh through
 * readFile and keeps nothing between calls.
 */
#include "picture_check.h"

#include "tool_run.h"

namespace {

// The caller makes sure that at + 3 lies inside bytes. Going through unsigned char keeps a byte of
// 0x80 or more from turning negative and setting the higher bits; 00 00 04 00 gives 1024.
uint32_t bigEndian(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24
           | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16
           | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8
           | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

} // namespace

PictureKind pictureKind(const std::string& path)
{
    const std::string bytes = readFile(path);
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        return PictureKind::Png;
    }
    if (bytes.compare(0, 5, "%PDF-") == 0) {
        return PictureKind::Pdf;
    }
    // After the XML declaration, if any.
    if (bytes.substr(0, 200).find("<svg") != std::string::npos) {
        return PictureKind::Svg;
    }
    return PictureKind::None;
}

const char* pictureKindName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::None: return "no picture";
    case PictureKind::Png: return "PNG";
    case PictureKind::Svg: return "SVG";
    case PictureKind::Pdf: return "PDF";
    }
    return "";
}

// The signature, then the IHDR chunk with width and height.
PngSize pngSize(const std::string& path)
{
    const std::string bytes = readFile(path);
    PngSize size;
    // Width and height end at byte 23, so the length test, which must come first, covers both
    // reads below.
    size.isPng = bytes.size() > 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && bytes.compare(12, 4, "IHDR") == 0;
    if (size.isPng) {
        size.width = bigEndian(bytes, 16);
        size.height = bigEndian(bytes, 20);
    }
    return size;
}
