#pragma once
// The fullness gauge's picture, bar.png: mediagen paints its frame and the bar manager draws
// the fill inside it, so both take the frame's width from here.
namespace bar {

constexpr int kFrameBorderPx = 5;

} // namespace bar
