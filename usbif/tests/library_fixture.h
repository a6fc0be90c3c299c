// A library instance over software adapters, with its trace lines caught.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/debug_out.h"
#include "testing/temp_folder.h"
#include "usbif/interface_library.h"
#include "usbif/model/adapter_model.h"
#include "usbif/model/in_process_transport.h"
#include "usbif/trace.h"

namespace usbif_test {

using usbif::Generation;
using usbif::InterfaceLibrary;
using usbif_model::AdapterModel;
using usbif_model::Fault;

class LibraryFixture {
 public:
  explicit LibraryFixture(Generation generation, int adapters = 1) {
    for (int i = 0; i < adapters; ++i)
      models_.push_back(std::make_unique<AdapterModel>(generation));
    platform::SetDebugOutputSink([this](const std::string& line) { traces_.push_back(line); });
    usbif::SetTraceThreshold(0);  // every line, whatever the user's INI says
    Reload();
  }
  ~LibraryFixture() {
    library_.reset();
    platform::SetDebugOutputSink(nullptr);
  }

  // A fresh library, as after the library was loaded again.
  void Reload() {
    library_.reset();
    std::vector<AdapterModel*> list;
    for (auto& m : models_) list.push_back(m.get());
    library_ = std::make_unique<InterfaceLibrary>(
        models_.front()->generation(), std::make_unique<usbif_model::InProcessTransport>(list),
        temp_.Path() + "/");
  }

  // Opens adapter `index` and forgets the frames of the open.
  void* Open(int index = 0) {
    void* handle = nullptr;
    EXPECT_EQ(library_->OpenInterface(index, &handle), 0);
    model(index).ClearFrames();
    return handle;
  }

  InterfaceLibrary& lib() { return *library_; }
  AdapterModel& model(int index = 0) { return *models_[static_cast<size_t>(index)]; }
  const testing_support::TempFolder& temp() const { return temp_; }
  bool Traced(const std::string& line) const {
    for (const auto& t : traces_)
      if (t == line) return true;
    return false;
  }
  std::vector<std::string>& traces() { return traces_; }

 private:
  testing_support::TempFolder temp_;
  std::vector<std::unique_ptr<AdapterModel>> models_;
  std::unique_ptr<InterfaceLibrary> library_;
  std::vector<std::string> traces_;
};

}  // namespace usbif_test
