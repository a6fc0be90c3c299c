// A window library that calls down into the target library (allowed) and
// implements the target's view interface (allowed), and defines the function
// the target library calls up into (refused there).
int PlantedTargetLine(int line);

struct IPlantedView {
  virtual ~IPlantedView() = default;
  virtual int Row(int line) = 0;
};

struct PlantedView : IPlantedView {
  int Row(int line) override { return PlantedTargetLine(line); }
};

int PlantedWindowRow(int line) {
  PlantedView view;
  return view.Row(line);
}
