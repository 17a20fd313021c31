#pragma once

#include <string>
#include <utility>

#include "video/VideoDescCell.h"

// A related video under the detail header: the grids' cell (cover, title, uploader) under a reuse
// identifier of its own.
class VideoSuitCell : public VideoDescCell {
  public:
    static constexpr const char* kReuseIdentifier = "VideoSuitCellIdes";

  protected:
    explicit VideoSuitCell(std::string reuseIdentifier = kReuseIdentifier)
        : VideoDescCell(std::move(reuseIdentifier)) {}
};
