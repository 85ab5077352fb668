// The units list and the parameter group list of the application process.
#include <memory>
#include <string>
#include <utility>

#include "ReaderHelpers.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterCatalogues.h"
#include "dtm/vantra/parameters/ParameterGroups.h"
#include "dtm/vantra/parameters/ParameterUnit.h"

using namespace korvel::description::detail;

// A null target or a failed SetFromDescription gives false, but a process without a unitsList
// element gives true and an empty list, since the list is optional. The target is emptied before
// the lookup, so nothing from an earlier read remains in that case.
bool CEddFile::ReadUnitsList(CParameterUnitsList* units) {
  if (units == nullptr) return false;
  *units = CParameterUnitsList();
  CursorGuard guard(*this);
  if (!GotoChild(u"unitsList")) return true;
  return ReadUnitsGroups(*units);
}

// A units element that fails is left out while the reading goes on, so false can come with a
// partly filled list.
bool CEddFile::ReadUnitsGroups(CParameterUnitsList& list) {
  bool result = true;
  ForEachChild(*this, u"units", [&] {
    auto units = std::make_unique<CParameterUnits>();
    std::u16string id;
    std::u16string kind;
    // The order matters: the chain stops at the first failure, and SetFromDescription runs last,
    // on an object that already holds its quantities.
    const bool ok = ReadAttributeText(*this, u"uniqueID", id) && ReadAttributeText(*this, u"kindOfAccess", kind) &&
                    ReadPhysicalQuantities(*units) && units->SetFromDescription(id, kind);
    if (ok) {
      list.AdoptUnits(std::move(units));
    } else {
      result = false;
    }
    PostProgressStep();
  });
  return result;
}

// Failure travels upwards. One bad unit makes ReadQuantityUnits false, which drops the whole
// quantity even if its other units were good, and that in turn drops the units element around it.
bool CEddFile::ReadPhysicalQuantities(CParameterUnits& units) {
  bool result = true;
  ForEachChild(*this, u"unitPhysicalQuantity", [&] {
    auto quantity = std::make_unique<CParameterPhysicalQuantity>();
    std::u16string id;
    std::u16string type;
    CLabels labels;
    const bool ok = ReadAttributeText(*this, u"uniqueID", id) && ReadAttributeText(*this, u"type", type) &&
                    ReadLabels(labels) && ReadQuantityUnits(*quantity) &&
                    quantity->SetFromDescription(labels, id, type);
    if (ok) {
      units.AdoptPhysicalQuantity(std::move(quantity));
    } else {
      result = false;
    }
  });
  return result;
}

bool CEddFile::ReadQuantityUnits(CParameterPhysicalQuantity& quantity) {
  bool result = true;
  ForEachChild(*this, u"unit", [&] {
    auto unit = std::make_unique<CParameterUnit>();
    if (ReadUnit(*unit)) {
      quantity.AdoptUnit(std::move(unit));
    } else {
      result = false;
    }
  });
  return result;
}

// Unlike the units list, the group list is required: a missing parameterGroupList gives false,
// with the target already emptied.
bool CEddFile::ReadParameterGroupList(CParameterGroups* groups) {
  if (groups == nullptr) return false;
  *groups = CParameterGroups();
  CursorGuard guard(*this);
  if (!GotoChild(u"parameterGroupList")) return false;
  bool result = true;
  ForEachChild(*this, u"parameterGroup", [&] {
    CParameterGroup group;
    std::u16string id;
    std::u16string kind;
    std::u16string order;
    CLabels labels;
    bool ok = ReadAttributeText(*this, u"uniqueID", id) && ReadAttributeText(*this, u"kindOfAccess", kind);
    if (ok) {
      // The result is ignored on purpose of the flow here: a group without an order is still
      // accepted if the rest can be read.
      ReadAttributeText(*this, u"order", order);
      ok = ReadLabels(labels) && group.Set(id, labels, kind, order) && ReadParameterGroupMembers(group);
    }
    if (ok) {
      groups->AddGroupCopy(group);
    } else {
      result = false;
    }
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadParameterGroupMembers(CParameterGroup& group) {
  // Members are numbered in document order over "paramIDRef" and "parameterRange" only. The children are
  // walked once, each read where it stands (a lookup of the n-th of its name per member would make a
  // large group quadratic).
  bool result = true;
  int position = 0;
  CursorGuard guard(*this);
  XML_PARSER* document = GetDocument();
  XML_PARSER::Node* parent = document->GetCurrentNode();
  // The walk follows the child pointer, not the document's current node, so the member readers may
  // move the current node without upsetting the loop.
  for (XML_PARSER::Node* child = parent->first_node(); child != nullptr; child = child->next_sibling()) {
    // Text and comment nodes take no position.
    if (child->type() != rapidxml::node_element) continue;
    const std::string_view name(child->name(), child->name_size());
    document->SetCurrentNode(child);
    if (name == "paramIDRef") {
      if (!ReadCurrentParamIdRef(group, position)) result = false;
    } else if (name == "parameterRange") {
      if (!ReadCurrentParameterRange(group, position)) result = false;
    } else {
      continue;
    }
    // A member that fails still uses up its number. With a good reference, a bad range and another
    // reference, the last one is read at position 2, not 1.
    ++position;
  }
  return result;
}
