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

class CDcfParameterFile;
class CLrpParameterFile;

class CDcfParameterExport : public CCANopenParameterExport {
 public:
  CDcfParameterExport();
  ~CDcfParameterExport() override;
  // "Device Configuration File" and "dcf"; 0 without target.
  int GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) override;
  // The device's wrapper's version words; 0 without device or wrapper.
  int GetDeviceVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion, std::uint16_t& applicationNumber,
                       std::uint16_t& applicationVersion) override;

 protected:
  DWORD Run() override;

 private:
  int Work(bool updatePath);
  std::unique_ptr<CDcfParameterFile> m_pTarget;
};

// What the DCF and lrp imports share after their file is read: conversion to the controller's version,
// the write pass, and store and reset (or only the reset after a stop or a failed write).
class CObjectFileParameterImport : public CCANopenParameterImport {
 public:
  int GetDeviceVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion, std::uint16_t& applicationNumber,
                       std::uint16_t& applicationVersion) override;

 protected:
  int WriteIntoController(CObjectDictionary& dictionary, const std::uint16_t words[4]);
};

class CDcfParameterImport : public CObjectFileParameterImport {
 public:
  CDcfParameterImport();
  ~CDcfParameterImport() override;
  int Prepare() override { return 1; }
  int GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) override;

 protected:
  DWORD Run() override;

 private:
  std::unique_ptr<CDcfParameterFile> m_pFile;
};

class CLrpParameterImport : public CObjectFileParameterImport {
 public:
  CLrpParameterImport();
  ~CLrpParameterImport() override;
  // The description stream for the controller's version words (its DCF supplies the objects).
  int GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) override;

 protected:
  DWORD Run() override;

 private:
  int Work();
  std::unique_ptr<CLrpParameterFile> m_pFile;
};
