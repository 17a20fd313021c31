#pragma once

#include <string>

#include "machining/CodeGeneratorViewController.h"

// The seven generator screens of the thread-type list, in its order.

// "矩形螺纹": outer and inner pages, G-code and macro programs.
class IndexPathRowZeroViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowZeroViewController();

  public:
    std::string className() const override { return "IndexPathRowZeroViewController"; }
    // A pasted X finishing allowance (field 112) shows whether a finishing pass follows.
    void changeEditTextField(ui::TextField& field, const std::string& text) override;
};

// "公制梯形螺纹": outer and inner pages, G-code and macro programs.
class IndexPathRowOneViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowOneViewController();

  public:
    std::string className() const override { return "IndexPathRowOneViewController"; }
};

// "直面圆弧螺纹": one page, G-code.
class IndexPathRowTwoViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowTwoViewController();

  public:
    std::string className() const override { return "IndexPathRowTwoViewController"; }
};

// "矩形变螺距螺纹": outer and inner pages, G-code.
class IndexPathRowThreeViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowThreeViewController();

  public:
    std::string className() const override { return "IndexPathRowThreeViewController"; }
};

// "二次包络蜗杆": one page, G-code.
class IndexPathRowFourViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowFourViewController();

  public:
    std::string className() const override { return "IndexPathRowFourViewController"; }
};

// "里巴斯螺纹(折线)": one page, G-code, no checks of its own.
class IndexPathRowFiveViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowFiveViewController();

  public:
    std::string className() const override { return "IndexPathRowFiveViewController"; }
};

// "公制蜗杆": one page, G-code and macro programs.
class IndexPathRowSixViewController : public CodeGeneratorViewController {
  protected:
    IndexPathRowSixViewController();

  public:
    std::string className() const override { return "IndexPathRowSixViewController"; }
};
