#pragma once
// The results as CSV: one line per module run, with its case's aggregates
// repeated on every line of the case.
//
//   test,set,size_kb,copies,unit,repetition,outcome,exit_code,final,err_lines,seconds,
//   median,min,max,cv,case_err_lines,detail
//
// size_kb is empty for CPU; copies is the count of module copies run at
// once, whose final figures each line's run sums; final, median, min, max
// and cv are empty where there is no figure.
#include "host_tool/sweep/sweep.h"

#include <string>

namespace host_tool {

std::string sweepToCsv(const SweepResult& sweep);

} // namespace host_tool
