#pragma once
// The fleet as a picture that stays readable at hundreds of machines: per
// case a strip of every machine's ratio to the fleet's median, one dot per
// machine, the fleet's median and the threshold as lines, the slow dots red
// and the slow machines named beside their strip, lowest first.
#include "host_tool/analysis/fleet.h"

#include <string>

namespace host_tool {

// Pixels: the picture's width, and the height of one case's strip and of
// the title, axis and key around the strips.
constexpr int fleetPlotWidth = 1280;
constexpr int fleetPlotStripHeight = 48;
constexpr int fleetPlotFrameHeight = 110;

// What drawPicture returns (gnuplot_drawing.h); 1 also when no case has a
// ratio to draw.
int plotFleet(const Fleet& fleet, const std::string& outputPath, const std::string& keptFolder,
              std::string& message);

} // namespace host_tool
