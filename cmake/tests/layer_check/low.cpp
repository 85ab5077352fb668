int LayerLow() { return 1; }
