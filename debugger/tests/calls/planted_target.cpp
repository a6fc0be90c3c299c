// A target library that calls a function a window library defines: the
// layer check must refuse the call. The window view it reaches through the
// interface it owns is allowed.
int PlantedWindowRow(int line);  // defined above, in the window library

struct IPlantedView {
  virtual ~IPlantedView() = default;
  virtual int Row(int line) = 0;
};

int PlantedTargetLine(int line) { return line + 1; }

int PlantedTargetRow(IPlantedView& view, int line) { return view.Row(line) + PlantedWindowRow(line); }
