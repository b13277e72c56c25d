#pragma once
// What a picture file is, read from its first bytes as a viewer reads them:
// the PNG signature (and its size from the IHDR chunk), "<svg" in the
// opening of an SVG, "%PDF-" at the start of a PDF.
#include <cstdint>
#include <string>

enum class PictureKind { None, Png, Svg, Pdf };

PictureKind pictureKind(const std::string& path);
const char* pictureKindName(PictureKind kind);

struct PngSize {
    bool isPng = false;
    uint32_t width = 0;
    uint32_t height = 0;
};
PngSize pngSize(const std::string& path);
