#pragma once

#include <string>
#include <utility>

#include "platform/core/Json.h"
#include "video/VideoDescCell.h"
#include "video/VideoModels.h"

// A related video under the detail header: the grids' cell (cover, title, uploader) under a reuse
// identifier of its own, filled from the model.
class VideoSuitCell : public VideoDescCell {
  public:
    static constexpr const char* kReuseIdentifier = "VideoSuitCellIdes";

  protected:
    explicit VideoSuitCell(std::string reuseIdentifier = kReuseIdentifier)
        : VideoDescCell(std::move(reuseIdentifier)) {}

  public:
    void parseData(const SkillVideoModel& model);
    void parseData(const core::Json& item) { parseData(SkillVideoModel::fromJson(item)); }
};
