#pragma once
// The DCF processes of the CANopen controllers: the export that reads the controller into a DCF (the
// description's DCF template updated in place, or a new file built from another description such as an
// ESI file), the DCF import and the lrp import, which takes its objects from the description's DCF and
// its values from the lrp file.
//
// The export keeps its parameter file from run to run: the target it writes is always a file of its own
// (loaded from the same template on the update path), so two runs in a row behave alike. The parameter
// file shares the run's report, so errors while loading and reading the template are recorded. The
// imports read and check their whole file before the first command reaches the controller; after a failed
// write pass they only reset the controller, which comes back with the parameters it had stored.
#include <cstdint>
#include <memory>

#include "dtm/vantra/exchange/CANopenParameterProcesses.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/LrpParameterFile.h"

class CDcfParameterExport : public CCANopenFileProcess<CCANopenParameterExport, CDcfParameterFile> {
 public:
  CDcfParameterExport();

 protected:
  int Work() override;
};

// What the DCF and lrp imports share after their file is read: conversion to the controller's version,
// the write pass, and store and reset (or only the reset after a stop or a failed write).
template <class File>
class CObjectFileParameterImport : public CCANopenFileProcess<CCANopenParameterImport, File> {
 protected:
  int WriteIntoController(CObjectDictionary& dictionary, const std::uint16_t words[4]);
};

class CDcfParameterImport : public CObjectFileParameterImport<CDcfParameterFile> {
 public:
  CDcfParameterImport();
  int Prepare() override { return 1; }

 protected:
  int Work() override;
};

// The lrp import's file format is the lrp file's; the description of the controller's version supplies
// the objects.
class CLrpParameterImport : public CObjectFileParameterImport<CLrpParameterFile> {
 public:
  CLrpParameterImport();

 protected:
  bool CanRun() override;
  int Work() override;
};
