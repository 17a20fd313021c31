#pragma once

#include <string>

#include "machining/CodeGeneratorViewController.h"

// The seven generator screens of the thread-type list, in its order.

// "矩形螺纹": outer and inner pages, G-code and macro programs.
class IndexPathRowZeroViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowZeroViewController();

  public:
    using Base = CodeGeneratorViewController;
    static constexpr const char* kClassName = "IndexPathRowZeroViewController";
    std::string className() const override { return kClassName; }
    // A pasted X finishing allowance (field 112) shows whether a finishing pass follows.
    void changeEditTextField(ui::TextField& field, const std::string& text) override;
};

// "公制梯形螺纹": outer and inner pages, G-code and macro programs.
class IndexPathRowOneViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowOneViewController();

  public:
    using Base = CodeGeneratorViewController;
    static constexpr const char* kClassName = "IndexPathRowOneViewController";
    std::string className() const override { return kClassName; }
};

// "直面圆弧螺纹": one page, G-code.
class IndexPathRowTwoViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowTwoViewController();

  public:
    using Base = CodeGeneratorViewController;
    static constexpr const char* kClassName = "IndexPathRowTwoViewController";
    std::string className() const override { return kClassName; }
};

// "矩形变螺距螺纹": outer and inner pages, G-code.
class IndexPathRowThreeViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowThreeViewController();

  public:
    using Base = CodeGeneratorViewController;
    static constexpr const char* kClassName = "IndexPathRowThreeViewController";
    std::string className() const override { return kClassName; }
};

// "二次包络蜗杆": one page, G-code.
class IndexPathRowFourViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowFourViewController();

  public:
    using Base = CodeGeneratorViewController;
    static constexpr const char* kClassName = "IndexPathRowFourViewController";
    std::string className() const override { return kClassName; }
};

// "里巴斯螺纹(折线)": one page, G-code, no checks of its own.
class IndexPathRowFiveViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowFiveViewController();

  public:
    using Base = CodeGeneratorViewController;
    static constexpr const char* kClassName = "IndexPathRowFiveViewController";
    std::string className() const override { return kClassName; }
};

// "公制蜗杆": one page, G-code and macro programs.
class IndexPathRowSixViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowSixViewController();

  public:
    using Base = CodeGeneratorViewController;
    static constexpr const char* kClassName = "IndexPathRowSixViewController";
    std::string className() const override { return kClassName; }
};
