// A transport that hands the library's transfers straight to software
// adapter models in the same process. Time-outs are instant: a transfer the
// model does not answer has timed out as soon as it is waited for.
#pragma once

#include <vector>

#include "usbif/model/adapter_model.h"
#include "usbif/transport.h"

namespace usbif_model {

class InProcessTransport : public usbif::Transport {
 public:
  // The adapters by device index; they must outlive the transport.
  explicit InProcessTransport(std::vector<AdapterModel*> adapters);
  usbif::OpenResult Open(int index, std::unique_ptr<usbif::Device>* device) override;

 private:
  friend class InProcessDevice;
  struct Entry {
    AdapterModel* model;
    bool claimed = false;
  };
  std::vector<Entry> adapters_;
};

}  // namespace usbif_model
