#pragma once
// The picture formats gnuplot draws for tarne_host, chosen by the output
// file's extension: .png, .svg or .pdf, in any case.
#include <optional>
#include <string>

namespace host_tool {

enum class PictureFormat { Png, Svg, Pdf };

// The format the path's extension names; none for any other extension.
std::optional<PictureFormat> pictureFormatOf(const std::string& path);

// Why a picture cannot be drawn under this path, for a path whose extension
// names no format: one line without "tarne_host: ".
std::string pictureFormatRefusal(const std::string& path);

// "png", "svg" or "pdf": the extension of the picture in the drawing folder.
const char* pictureExtension(PictureFormat format);

// gnuplot's set terminal command for a picture of this many pixels (a PDF
// page of as many pixels at 96 to the inch), text in each the same size.
std::string gnuplotTerminal(PictureFormat format, int width, int height);

} // namespace host_tool
