int LayerHigh() { return 2; }
