#pragma once
// The whole grid as a picture, one pixel a cell, in the viewer's colours, with a world file
// so that GIS programs place it.

#include "export/MapGrid.h"
#include "mapview/DisplayOptions.h"

#include <QByteArray>
#include <QImage>

#include <optional>
#include <string>

namespace vylexport {

// 1200 x 1200, ARGB: each cell in the colour the viewer draws it with under options (colour
// map and offset; the time information does not change a colour), transparent where the
// viewer draws nothing.
QImage GridImage(const MapGrid& grid, const mapview::DisplayOptions& options);

// The world file's six lines: pixel width, two rotations, pixel height (negative), and the
// position of the centre of the top-left pixel, which is the origin.
std::string WorldFile(const mapfile::TMapHeader& header);

// "OUT.pgw" for "OUT.png": the extension's first and last letters and a "w".
std::string WorldFilePath(const std::string& png);

// The PNG file of an image, at a fixed resolution so that the same image gives the same bytes
// on any screen. Nothing, with error naming out, when it cannot be made.
std::optional<QByteArray> PngBytes(QImage image, const std::string& out, std::string& error);

// Writes the picture to out and its world file beside it, each through a temporary file.
// Errors name the file and the reason.
bool WritePng(const MapGrid& grid, const mapview::DisplayOptions& options, const std::string& out,
              std::string& error);

} // namespace vylexport
