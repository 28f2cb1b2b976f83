#pragma once

#include <vector>

// Last-resort estimate: the mean of y over each grid bin [x_b, x_(b+1)); x = +1 falls into the
// top bin. Empty bins are NaN. Pairs with a non-finite coordinate are ignored.
std::vector<double> averageBins(const std::vector<double>& x, const std::vector<double>& y);
