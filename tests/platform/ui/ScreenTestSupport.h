#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Harness.h"

namespace screen_test {

using Log = std::vector<std::string>;

// A screen that writes its lifecycle calls to a shared log as "NAME.call".
class Recorder : public ui::ViewController {
  public:
    Recorder(std::string name, std::shared_ptr<Log> log)
        : name_(std::move(name)), log_(std::move(log)) {
        setTitle(name_);
    }
    void viewDidLoad() override { note("didLoad"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }

  private:
    void note(const char* call) { log_->push_back(name_ + "." + call); }
    std::string name_;
    std::shared_ptr<Log> log_;
};

// A clean UI world per test: the harness (manual clock, empty run loop, a fresh application) and
// an empty class registry (the platform context's own).
class ScreenTest : public testing_support::HarnessTest {
  protected:
    std::shared_ptr<Recorder> screen(const std::string& name) {
        return ui::make<Recorder>(name, log_);
    }
    // A key window showing `root`.
    std::shared_ptr<ui::Window> show(const std::shared_ptr<ui::ViewController>& root) {
        auto window = ui::make<ui::Window>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        return window;
    }
    // The calls logged since the last take.
    Log take() {
        Log out;
        out.swap(*log_);
        return out;
    }

    std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

}  // namespace screen_test
