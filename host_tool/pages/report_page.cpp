#include "host_tool/pages/report_page.h"

#include "host_tool/pages/html_text.h"

namespace host_tool {

const char* const reportContentPolicy = "default-src 'none'; style-src 'unsafe-inline'; img-src data:";

namespace {

// Readable from 1,280 pixels down to a sheet of A4: the charts scale to the
// column's width, long texts wrap, the tables' numbers stand right-aligned; a
// section whose table is wider than a narrow window scrolls in itself, not
// the page. On paper the tables' type is smaller and their headers wrap, so
// that a long failure reason keeps its row within one sheet.
const char* const styleSheet = R"(
:root{color-scheme:light}
body{margin:0;background:#fff;color:#1b1b1b;font:14px/1.45 "DejaVu Sans",system-ui,sans-serif}
main{max-width:1180px;margin:0 auto;padding:12px 24px 40px}
h1{font-size:21px;margin:6px 0 2px;overflow-wrap:anywhere}
h2{font-size:17px;margin:26px 0 8px;padding-bottom:3px;border-bottom:1px solid #d8d8d8}
h3{font-size:14.5px;margin:16px 0 4px}
p{margin:4px 0 8px}
section{overflow-x:auto}
.lead{color:#444;overflow-wrap:anywhere}
.lead b{color:#1b1b1b}
code{font-size:12.5px;overflow-wrap:anywhere}
.summary{display:flex;flex-wrap:wrap;gap:8px 28px;margin:10px 0;padding:8px 12px;background:#f5f7fa;border:1px solid #e1e5ea}
.summary div{white-space:nowrap}
.summary b{font-size:17px}
.warn{margin:4px 0;padding:4px 10px;background:#fff4df;border-left:4px solid #d89a22}
.warn b{margin-right:6px}
ul.warnings{columns:2 420px;column-gap:28px;margin:4px 0 10px;padding-left:18px;font-size:12.5px}
ul.warnings li{break-inside:avoid}
.summary a{color:inherit}
.ok-note{color:#2e7d32}
figure.chart{margin:6px 0 14px}
svg.chart{display:block;width:100%;height:auto;font-size:12px}
svg text{fill:#333}
svg .tick{font-size:11px;fill:#555}
svg .axis{font-size:12.5px}
svg .marklabel{font-size:11px;fill:#666}
svg .rowlabel{font-size:12px}
svg .grid{stroke:#e8e8e8}
svg .frame{stroke:#9a9a9a}
svg .mark{stroke:#777;stroke-dasharray:5 4}
svg .one{stroke:#333;stroke-width:1.5}
svg .series{stroke-width:2}
svg path{fill:none}
svg .dots{stroke:#4f79a8;stroke-width:5;stroke-linecap:round;stroke-opacity:.45}
svg .name{font-size:10.5px;font-weight:600}
svg .missing{font-size:11.5px;font-style:italic;fill:#9e2a2a}
.key{font-size:12.5px;color:#333}
.key span{display:inline-block;margin-right:16px;white-space:nowrap}
.key i{display:inline-block;width:22px;margin-right:5px;vertical-align:middle;border-top:3px solid}
.key i.dashed{border-top-style:dashed}
table{width:100%;margin:4px 0 12px;border-collapse:collapse;font-size:12.5px}
th,td{padding:3px 7px;border-bottom:1px solid #ececec;text-align:left;vertical-align:top}
th{background:#f3f4f6;font-weight:600}
.n{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
td.why{overflow-wrap:anywhere}
td.why div{margin:0}
table.facts{width:auto;min-width:60%}
table.facts th{background:none;white-space:nowrap}
table.matrix{font-size:11px}
table.matrix td,table.matrix th{padding:1px 4px}
table.matrix th.n{white-space:normal}
.badge{display:inline-block;padding:0 6px;border-radius:3px;color:#fff;white-space:nowrap}
.verdict-slower .badge,.state-slow .badge,.state-failed .badge,.state-missing .badge,.state-unreadable .badge,.status-failed .badge{background:#c62828}
.verdict-faster .badge{background:#2e7d32}
.verdict-same .badge,.state-ok .badge,.status-ok .badge{background:#6b6b6b}
.verdict-too-few-runs .badge{background:#a86400}
.verdict-none .badge{background:#9e9e9e}
tr.verdict-slower td:first-child{border-left:4px solid #c62828}
tr.verdict-faster td:first-child{border-left:4px solid #2e7d32}
svg .verdict-slower{fill:#c62828;stroke:#c62828}
svg .verdict-faster{fill:#2e7d32;stroke:#2e7d32}
svg .verdict-same{fill:#6b6b6b;stroke:#6b6b6b}
svg .verdict-too-few-runs{fill:#a86400;stroke:#a86400}
svg .verdict-none{fill:#9e9e9e;stroke:#9e9e9e}
svg g text{stroke:none}
svg .interval{stroke-width:2.5}
svg .state-slow circle{fill:#c62828}
svg text.name.state-slow{fill:#a01818}
svg .state-failed circle{fill:#fff;stroke:#111;stroke-width:2}
svg text.name.state-failed{fill:#111}
.low{color:#b71c1c;font-weight:600}
details summary{cursor:pointer;color:#1f5fa8}
footer{margin-top:30px;color:#777;font-size:12px}
@page{size:A4;margin:12mm}
@media print{
body{font-size:9.5pt}
main{max-width:none;padding:0}
h2,h3{break-after:avoid}
table{font-size:7.5pt}
th,td{padding:2px 4px}
th.n{white-space:normal}
figure.chart,tr,.warn,.summary{break-inside:avoid}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
details{display:none}
}
)";

} // namespace

std::string reportPage(const std::string& title, const std::string& leadHtml,
                       const std::vector<ReportSection>& sections)
{
    std::string page = std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                                   "<meta http-equiv=\"Content-Security-Policy\" content=\"")
                       + reportContentPolicy
                       + "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
                       + htmlEscaped(title) + "</title>\n<style>" + styleSheet + "</style>\n</head>\n<body>\n<main>\n<h1>"
                       + htmlEscaped(title) + "</h1>\n<p class=\"lead\">" + leadHtml + "</p>\n";
    for (const ReportSection& section : sections) {
        page += "<section id=\"" + htmlEscaped(section.id) + "\">\n";
        if (!section.heading.empty()) {
            page += "<h2>" + htmlEscaped(section.heading) + "</h2>\n";
        }
        page += section.html + "</section>\n";
    }
    return page + "<footer>Written by tarne_host report. One file: no script, nothing fetched.</footer>\n</main>\n"
                  "</body>\n</html>\n";
}

} // namespace host_tool
