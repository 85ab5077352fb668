// A command parameter written by index, with its arguments over two lines.
void Fill(CCommandRoot& commandThatTheLayerBelowCarriesOut, WORD objectIndexOfTheControllerDictionary) {
  commandThatTheLayerBelowCarriesOut.SetParameterData(kObjectIndexParameterPosition,
                                                      &objectIndexOfTheControllerDictionary,
                                                      sizeof(objectIndexOfTheControllerDictionary));
}
