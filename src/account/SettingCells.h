#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

// The rows of the settings screen: a caption on the left (the interface files' fixed labels) and
// the row's own views on the right, laid out against the cell's width.

// The avatar row: "头像" and the round picture.
class SettingAvatarTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "setAvatarCellID";

  protected:
    SettingAvatarTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  public:
    const std::shared_ptr<ui::ImageView>& settingForAvatarimg() const { return avatar_; }
    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::Label> caption_;
    std::shared_ptr<ui::ImageView> avatar_;
};

// The nickname row: "昵称" and the field it is edited in, whose return key is the done key.
class SettingNNameTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "setNickNameID";
    static constexpr int kFieldTag = 301;

  protected:
    SettingNNameTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  public:
    const std::shared_ptr<ui::TextField>& fixNickNameTF() const { return field_; }
    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::Label> caption_;
    std::shared_ptr<ui::TextField> field_;
};

// The sex row: "性别" and the buttons "女" (tag 201) and "男" (tag 202).
class SettingSexTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "setSexID";
    static constexpr int kWomanTag = 201;
    static constexpr int kManTag = 202;

  protected:
    SettingSexTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  public:
    const std::shared_ptr<ui::Button>& setting_woManBtn() const { return woman_; }
    const std::shared_ptr<ui::Button>& setting_ManBtn() const { return man_; }
    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::Label> caption_;
    std::shared_ptr<ui::Button> woman_;
    std::shared_ptr<ui::Button> man_;
};

// The phone row: "手机号", the number and the button "更换".
class SettingPhoneTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "setPhoneID";

  protected:
    SettingPhoneTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  public:
    const std::shared_ptr<ui::Label>& descLabel() const { return desc_; }
    const std::shared_ptr<ui::Label>& phoneNumberLabel() const { return phone_; }
    const std::shared_ptr<ui::Button>& changePhoneNuberBtn() const { return change_; }
    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::Label> desc_;
    std::shared_ptr<ui::Label> phone_;
    std::shared_ptr<ui::Button> change_;
};

// A plain row: a caption and, on the right, a text of the row's own.
class SettingTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "setCell";
    static constexpr const char* kPasswordReuseIdentifier = "fixPWDCell";

  protected:
    SettingTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  public:
    const std::shared_ptr<ui::Label>& descTextLabel() const { return desc_; }
    const std::shared_ptr<ui::Label>& connectLabel() const { return connect_; }
    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::Label> desc_;
    std::shared_ptr<ui::Label> connect_;
};

// The version row, a kind of its own.
class SettingVersionTableCell : public SettingTableCell {
  public:
    static constexpr const char* kReuseIdentifier = "setVersionCell";

  protected:
    using SettingTableCell::SettingTableCell;
};
