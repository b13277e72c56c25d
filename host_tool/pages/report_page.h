#pragma once
// The report as one HTML file that stands alone: its stylesheet for the
// screen and for A4 paper inline, its charts inline SVG, no script, and a
// Content-Security-Policy that lets the page fetch nothing.
#include <string>
#include <vector>

namespace host_tool {

struct ReportSection {
    std::string id;      // the anchor: "cases"
    std::string heading; // "" for none
    std::string html;    // escaped already
};

// The page: its title (escaped here), a lead paragraph of HTML under the
// title, and the sections in order.
std::string reportPage(const std::string& title, const std::string& leadHtml,
                       const std::vector<ReportSection>& sections);

// The policy the page's meta tag states.
extern const char* const reportContentPolicy;

} // namespace host_tool
