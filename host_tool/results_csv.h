#pragma once
// The results as CSV: one line per module run, with its case's aggregates
// repeated on every line of the case.
//
//   test,set,size_kb,unit,repetition,outcome,exit_code,final,err_lines,seconds,
//   median,min,max,cv,case_err_lines,detail
//
// size_kb is empty for CPU; final, median, min, max and cv are empty where
// there is no figure.
#include "sweep.h"

#include <string>

namespace host_tool {

std::string sweepToCsv(const SweepResult& sweep);

// A number as CSV writes it: up to ten significant digits.
std::string csvDecimal(double value);

// Quoted, with inner quotes doubled, when the text holds a comma, a quote or
// a line end.
std::string csvField(const std::string& text);

} // namespace host_tool
