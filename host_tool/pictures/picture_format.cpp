#include "host_tool/pictures/picture_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace host_tool {

std::optional<PictureFormat> pictureFormatOf(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") {
        return PictureFormat::Png;
    }
    if (extension == ".svg") {
        return PictureFormat::Svg;
    }
    if (extension == ".pdf") {
        return PictureFormat::Pdf;
    }
    return std::nullopt;
}

std::string pictureFormatRefusal(const std::string& path)
{
    return "cannot draw " + path + ": the picture's format is chosen by its extension, .png, .svg or .pdf";
}

const char* pictureExtension(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Png: return "png";
    case PictureFormat::Svg: return "svg";
    case PictureFormat::Pdf: return "pdf";
    }
    return "";
}

std::string gnuplotTerminal(PictureFormat format, int width, int height)
{
    const std::string pixels = std::to_string(width) + "," + std::to_string(height);
    switch (format) {
    case PictureFormat::Png: return "set terminal pngcairo noenhanced size " + pixels + " font 'sans,10'";
    // pngcairo draws a point as 96/72 pixels; svg takes font sizes in pixels
    // and pdfcairo its page in inches, so that the three keep one layout.
    case PictureFormat::Svg: return "set terminal svg noenhanced size " + pixels + " font 'sans,13' background '#ffffff'";
    case PictureFormat::Pdf:
        return "set terminal pdfcairo noenhanced size " + std::to_string(width / 96.0) + "in,"
               + std::to_string(height / 96.0) + "in font 'sans,10'";
    }
    return "";
}

} // namespace host_tool
