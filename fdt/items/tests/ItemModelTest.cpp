// The item information with its node trees and the network item model: display texts, owners, node
// families, insertion, notifications, deletion and pruning.
#include <gtest/gtest.h>

#include "ItemsTestSupport.h"
#include "platform/ui/image.h"
#include "platform/uitest/harness.h"

using namespace fdt_test;

namespace {

TEST(ItemInformation, TextsOwnersIconsAndTheTypeName) {
  CItemInformation item;
  EXPECT_EQ(item.GetItemKind(), kItemPlain);
  item.SetText(u"Drive");
  EXPECT_EQ(item.GetDisplayText(), u"Drive");
  // The identifier is added in brackets, "Drive" and "2" giving "Drive [2]"; without one the
  // display text is the bare text. GetText stays "Drive" either way.
  item.SetIdentifier(u"2");
  EXPECT_EQ(item.GetDisplayText(), u"Drive [2]");
  EXPECT_EQ(item.GetLabel(), u"Drive [2]");
  CItemInformation copy;
  copy.Assign(item);
  EXPECT_EQ(copy.GetDisplayText(), u"Drive [2]");
  copy.Assign(copy);
  EXPECT_EQ(copy.GetText(), u"Drive");

  CSyncObject first, second;
  EXPECT_TRUE(item.SetOwner(&first));
  EXPECT_FALSE(item.SetOwner(&second));
  EXPECT_EQ(item.GetOwner(), &first);
  // A plain item has no children, so it answers -1 here. A network item answers an unknown child
  // with its number of children instead.
  EXPECT_EQ(item.IndexOfChild(&copy), -1);
  int counter = 0;
  EXPECT_FALSE(item.FindItem(&copy, counter));
  EXPECT_EQ(item.GetTypeName(), u"No Controller");
  ASSERT_NE(item.GetIcon(), nullptr);
  EXPECT_EQ(item.GetIcon(), ItemIcon(1083));
  VARIANT value;
  VariantInit(&value);
  EXPECT_FALSE(item.SetPrivateParameter(u"Name", value));

  // Items and nodes are made by their class names.
  for (const char* name : {"CItemInformation", "CItemToolTree", "CItemCommand", "CNetworkHost", "CCommDriverItem",
                           "CDeviceItem", "CNetworkFdtChannelItem", "CConnectDisconnectCommand"}) {
    // FromName finds only classes registered with a run-time class, and CreateObject needs their
    // default constructor. A class that is renamed or can no longer be created by name fails here,
    // with its name in the message.
    const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(name);
    ASSERT_NE(runtimeClass, nullptr) << name;
    std::unique_ptr<CObject> object(runtimeClass->CreateObject());
    ASSERT_NE(object, nullptr) << name;
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
    EXPECT_EQ(object->GetRuntimeClass()->m_wSchema, 1u);
  }
}

TEST(ItemNodes, TreesCollectTheirLeavesDepthFirstAndListTheirChildren) {
  // The root is on the stack and owns the rest: group "A" with a1 and a2, then "B" with b1 and b2.
  // Entries are made with new because a group deletes its children.
  CItemToolTree tree;
  for (int group = 0; group < 2; ++group) {
    auto* sub = new CItemToolTree;
    sub->SetNodeName(group == 0 ? u"A" : u"B");
    for (int leaf = 0; leaf < 2; ++leaf) {
      auto* tool = new CItemTool;
      tool->SetNodeName((group == 0 ? u"a" : u"b") + std::u16string(1, static_cast<char16_t>(u'1' + leaf)));
      sub->AddChild(tool);
    }
    tree.AddChild(sub);
  }
  // The list starts with the nameless root, so the empty name in the expected result shows that
  // CollectItems adds to the list. GetSubItems then drops those five entries and leaves the two
  // groups.
  std::vector<CItemNode*> list{&tree};
  ASSERT_TRUE(tree.CollectItems(&list));
  std::vector<std::u16string> names;
  for (CItemNode* node : list) names.push_back(node->GetNodeName());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"", u"a1", u"a2", u"b1", u"b2"}));  // appended to what was there
  ASSERT_TRUE(tree.GetSubItems(&list));                                              // emptied first
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetNodeName(), u"A");
  EXPECT_FALSE(tree.GetSubItems(nullptr));
  EXPECT_FALSE(tree.CollectItems(nullptr));
  EXPECT_FALSE(CItemTool().GetSubItems(&list));

  // Flags start set and change only through their operations.
  CItemCommand command;
  EXPECT_TRUE(command.IsVisible() && command.IsEnabled());
  EXPECT_TRUE(command.Hide() && command.Disable());
  EXPECT_FALSE(command.IsVisible() || command.IsEnabled());
  EXPECT_FALSE(command.IsSeparator());
  EXPECT_EQ(command.Execute(), 0);
  CItemDocumentTree documents;
  EXPECT_TRUE(documents.CollectItems(&list));  // no collecting of its own: nothing added
  // Groups "A" and "B" are still in the list, so the refused call on the leaf above did not touch
  // it either.
  EXPECT_EQ(list.size(), 2u);
}

TEST(ItemNodes, PlainNodesTellTheUserWhatTheyDid) {
  // The nodes show message boxes, so the application has to exist before they run. The script
  // answers each box and names the text expected in it.
  korvel::uitest::EnsureApplication();
  CItemTool tool;
  tool.SetNodeName(u"Scope");
  CItemWizard wizard;
  wizard.SetNodeName(u"Startup");
  CItemDocument document;
  document.SetNodeName(u"Manual");
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"Tool 'Scope' executed")
      .OnMessageBox(IDOK, u"Wizard 'Startup' executed")
      .OnMessageBox(IDOK, u"Document 'Manual' opened");
  EXPECT_EQ(tool.Execute(), 1);
  EXPECT_EQ(wizard.Execute(), 1);
  EXPECT_EQ(document.Open(), 1);
  EXPECT_EQ(script.Pending(), 0u);
  // A size of 16 by 16 is asked for, yet the result is the shared icon loaded at 32 by 32.
  EXPECT_EQ(tool.GetIcon(16, 16), korvel::ui::LoadSharedIcon(nullptr, 1082, 32, 32));
  EXPECT_EQ(wizard.GetIcon(16, 16), korvel::ui::LoadSharedIcon(nullptr, 1081, 32, 32));
}

// A child whose deletion can be refused.
class RefusingItem : public CNetworkItem {
 public:
  explicit RefusingItem(bool refuse) : refuse_(refuse) {}
  // A refusal ends before CNetworkItem::Delete is reached, so the item stays as it was. With
  // refuse_ false it is deleted like any network item.
  bool Delete(bool askParent) override { return !refuse_ && CNetworkItem::Delete(askParent); }

 private:
  bool refuse_;
};

CNetworkItem* Named(const char16_t* text) {
  // The new item has no parent and belongs to the caller until it is added to one. After
  // RemoveChild it is the caller's again.
  auto* item = new CNetworkItem;
  item->SetText(text);
  return item;
}

std::vector<std::u16string> Texts(const CNetworkItem& parent) {
  std::vector<std::u16string> texts;
  for (const CNetworkItem* child : parent.GetChildren()) texts.push_back(child->GetText());
  return texts;
}

TEST(NetworkItemModel, InsertionPositions) {
  CNetworkItem parent;
  parent.AddChild(Named(u"a"), -1);
  parent.AddChild(Named(u"b"), -1);
  // With a and b present, 0 and 1 insert before the child at that index, 2 is the end, 5 is cut
  // back to the end and -7 goes to the front. In contrast, -1, used above to fill the parent,
  // appends.
  struct Case {
    int position;
    std::vector<std::u16string> expected;
  } cases[] = {
      {5, {u"a", u"b", u"x"}}, {0, {u"x", u"a", u"b"}},  {1, {u"a", u"x", u"b"}},
      {2, {u"a", u"b", u"x"}}, {-7, {u"x", u"a", u"b"}},
  };
  for (const Case& c : cases) {
    CNetworkItem* x = Named(u"x");
    ASSERT_TRUE(parent.AddChild(x, c.position));
    EXPECT_EQ(Texts(parent), c.expected) << c.position;
    EXPECT_EQ(x->GetParent(), &parent);
    // Added again, a child stays where it is.
    EXPECT_TRUE(parent.AddChild(x, 0));
    EXPECT_EQ(Texts(parent), c.expected) << c.position;
    EXPECT_EQ(parent.IndexOfChild(x),
              static_cast<int>(std::find(c.expected.begin(), c.expected.end(), u"x") - c.expected.begin()));
    // RemoveChild gives the item back without deleting it, so the test does that. The parent then
    // holds a and b again, the state each case starts from.
    ASSERT_TRUE(parent.RemoveChild(x));
    delete x;
  }
  CNetworkItem stranger;
  // For an item that is not a child, the index is the number of children, here 2, one past the
  // last valid index. Compare the result with the count, not with -1.
  EXPECT_EQ(parent.IndexOfChild(&stranger), 2);
  EXPECT_FALSE(parent.RemoveChild(&stranger));
  EXPECT_FALSE(parent.AddChild(nullptr, 0));
}

TEST(NetworkItemModel, ContextAndNotificationsReachTheView) {
  Network network;
  CFakeObserver& observer = network.view.observer;
  auto* child = new CNetworkItem;
  ASSERT_TRUE(network.root->InsertChild(child, -1, true));
  EXPECT_EQ(child->GetOwner(), &network.lock);
  EXPECT_EQ(child->GetView(), &network.view);
  EXPECT_EQ(child->GetContext().m_pEventManager, &network.events);
  EXPECT_EQ(child->GetContext().m_pScanRequest, &network.scan);
  observer.log.clear();
  child->SetText(u"one");
  child->SetText(u"one");
  child->SetIdentifier(u"7");
  // The first SetText logs "Changed one" and "Text", the repeated one just "Changed one", and the
  // identifier both again. "Text" appears when the display text differs; "Changed" comes with each
  // of the three calls and carries the text without "[7]".
  EXPECT_EQ(observer.log,
            (std::vector<std::u16string>{u"Changed one", u"Text", u"Changed one", u"Changed one", u"Text"}));
  observer.log.clear();
  // Delete takes the child out of its parent, reports it and marks it as closing, but does not
  // free it. The object can still be asked afterwards, and the test deletes it.
  ASSERT_TRUE(child->Delete(true));
  EXPECT_EQ(observer.log, std::vector<std::u16string>{u"Removed one"});
  EXPECT_TRUE(child->IsClosing());
  EXPECT_TRUE(network.root->GetChildren().empty());
  delete child;

  // A new owner replaces the old one down the tree.
  CSyncObject other;
  auto* grandParent = Named(u"g");
  grandParent->AddChild(Named(u"c"), -1);
  // "c" was added before the owner was set, so it gets `other` only because the call passes it
  // down. Null is refused as an owner.
  EXPECT_TRUE(grandParent->SetOwner(&other));
  EXPECT_EQ(grandParent->GetChildren()[0]->GetOwner(), &other);
  EXPECT_FALSE(grandParent->SetOwner(nullptr));
  delete grandParent;
}

TEST(NetworkItemModel, ARefusingChildStopsTheDeletionAndKeepsTheChildrenNotYetDeleted) {
  CNetworkItem parent;
  parent.AddChild(Named(u"first"), -1);
  auto* refusing = new RefusingItem(true);
  refusing->SetText(u"refusing");
  parent.AddChild(refusing, -1);
  parent.AddChild(Named(u"last"), -1);
  // Children are deleted from the last to the first: "last" goes, "refusing" stops the run and
  // "first" is not reached. The parent is not left marked as closing, though it has already lost a
  // child.
  EXPECT_FALSE(parent.Delete(false));
  EXPECT_EQ(Texts(parent), (std::vector<std::u16string>{u"first", u"refusing"}));
  EXPECT_FALSE(parent.IsClosing());

  // The parent is asked first when asked to.
  CNetworkItem grandParent;
  auto* child = Named(u"child");
  grandParent.AddChild(child, -1);
  // This parent refuses every removal. Delete(true) asks it and fails with the child still in
  // place; Delete(false) does not ask and succeeds.
  struct Refuses : CNetworkItem {
    bool ValidateRemoveChild(CNetworkItem*) override { return false; }
  } strict;
  auto* guarded = Named(u"guarded");
  strict.AddChild(guarded, -1);
  EXPECT_FALSE(guarded->Delete(true));
  EXPECT_EQ(strict.GetChildren().size(), 1u);
  EXPECT_TRUE(guarded->Delete(false));
  delete guarded;
}

TEST(NetworkItemModel, FindingAndPruningWalkTheTree) {
  Network network;
  // A driver with three channels, each holding a device; two of the devices never came up.
  auto* driver = new CCommDriverItem;
  network.root->InsertChild(driver, -1, false);
  driver->GetDtmWrapper()->SetState(kDtmRunning);
  std::vector<CDeviceItem*> devices;
  for (int i = 0; i < 3; ++i) {
    auto* channel = new CNetworkFdtChannelItem;
    driver->InsertChild(channel, -1, false);
    auto* device = new CDeviceItem;
    channel->InsertChild(device, -1, false);
    device->GetDtmWrapper()->SetState(i == 1 ? kDtmRunning : kDtmCreated);
    devices.push_back(device);
  }
  int counter = 0;
  EXPECT_TRUE(network.root->FindItem(devices[2], counter));
  EXPECT_EQ(counter, 2);  // the device items passed before it
  counter = 0;
  CNetworkItem stranger;
  EXPECT_FALSE(network.root->FindItem(&stranger, counter));
  // The search for an unknown item passes all three devices, hence 3; the driver and the channels
  // are not counted.
  EXPECT_EQ(counter, 3);

  network.view.observer.log.clear();
  // The result is false here, where two devices are removed, and true below for an item without
  // children. The channels stay in place, two of them now empty, and the observer gets two
  // entries.
  EXPECT_FALSE(driver->RemoveFailedChildren());
  ASSERT_EQ(driver->GetChildren().size(), 3u);
  EXPECT_TRUE(driver->GetChildren()[0]->GetChildren().empty());
  EXPECT_EQ(driver->GetChildren()[1]->GetChildren().size(), 1u);
  EXPECT_TRUE(driver->GetChildren()[2]->GetChildren().empty());
  EXPECT_EQ(network.view.observer.log.size(), 2u);
  EXPECT_TRUE(CNetworkItem().RemoveFailedChildren());
}

}  // namespace

namespace {

// A node that counts its destructions, to see a group delete what it owns at every depth.
int g_destroyed = 0;
struct CountedTool : CItemTool {
  // The word override compiles only while the base destructor is virtual, which a group needs to
  // delete its children through the base type.
  ~CountedTool() override { ++g_destroyed; }
};
struct CountedCommand : CItemCommand {
  ~CountedCommand() override { ++g_destroyed; }
};

TEST(ItemEntries, TheTwelveEntryClassesByNameAndTheirPlainBehaviour) {
  const struct {
    const char* name;
    bool group;
  } classes[] = {{"CItemCommandBase", false},
                 {"CItemCommand", false},
                 {"CItemCommandTree", true},
                 {"CItemCommandSeperator", false},
                 {"CItemPropertyCommand", false},
                 {"CItemToolBase", false},
                 {"CItemTool", false},
                 {"CItemToolTree", true},
                 {"CItemWizardBase", false},
                 {"CItemWizard", false},
                 {"CItemWizardTree", true},
                 {"CItemDocumentBase", false},
                 {"CItemDocument", false},
                 {"CItemDocumentTree", true}};
  for (const auto& entry : classes) {
    SCOPED_TRACE(entry.name);
    const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(entry.name);
    ASSERT_NE(runtimeClass, nullptr);
    std::unique_ptr<CObject> object(runtimeClass->CreateObject());
    ASSERT_NE(object, nullptr);
    auto* node = dynamic_cast<CItemNode*>(object.get());
    ASSERT_NE(node, nullptr);
    // A leaf lists no children and leaves the list empty; a group answers even when it is empty.
    std::vector<CItemNode*> children{node};
    // The list holds the node itself beforehand, so an empty group has to clear it, not merely add
    // nothing. A null list is refused by groups and leaves alike.
    EXPECT_EQ(node->GetSubItems(&children), entry.group);
    if (entry.group) {
      EXPECT_TRUE(children.empty());
    }
    EXPECT_FALSE(node->GetSubItems(nullptr));
  }
  CItemCommandSeperator separator;
  EXPECT_TRUE(separator.IsSeparator());
  EXPECT_EQ(separator.GetText(), u"Seperator");
  // A separator answers 1 although it does nothing, while a plain command and the property command
  // answer 0.
  EXPECT_EQ(separator.Execute(), 1);
  EXPECT_FALSE(CItemCommand().IsSeparator());
  EXPECT_EQ(CItemPropertyCommand().GetText(), u"Properties");
  EXPECT_EQ(CItemPropertyCommand().Execute(), 0);

  CItemTool tool;
  tool.SetEntry(17, u"Tuning");
  EXPECT_EQ(tool.GetFunctionId(), 17);
  EXPECT_EQ(tool.GetNodeName(), u"Tuning");
  CItemWizard wizard;
  EXPECT_EQ(wizard.GetFunctionId(), 0);
  wizard.SetEntry(3, u"Startup");
  EXPECT_EQ(wizard.GetFunctionId(), 3);

  CItemInformation item;
  EXPECT_EQ(item.GetDocumentManager(), nullptr);
  // The tool's address merely serves as a distinct pointer value. It is stored and handed back,
  // and must not be followed as a manager.
  EXPECT_TRUE(item.SetDocumentManager(reinterpret_cast<CDocManagerEx*>(&tool)));
  EXPECT_EQ(item.GetDocumentManager(), reinterpret_cast<CDocManagerEx*>(&tool));
}

TEST(ItemEntries, DestroyingATreeDeletesEveryEntryAtEveryDepth) {
  g_destroyed = 0;
  {
    // The inner block ends the item's life before the count is read. SetToolTree and
    // SetCommandTree hand the trees over, so destroying the item deletes them too.
    CItemInformation item;
    auto* tools = new CItemToolTree;
    auto* inner = new CItemToolTree;
    auto* innermost = new CItemToolTree;
    innermost->AddChild(new CountedTool);
    inner->AddChild(innermost);
    inner->AddChild(new CountedTool);
    tools->AddChild(inner);
    tools->AddChild(new CountedTool);
    item.SetToolTree(tools);
    auto* commands = new CItemCommandTree;
    auto* menu = new CItemCommandTree;
    menu->AddChild(new CountedCommand);
    commands->AddChild(menu);
    commands->AddChild(new CItemCommandSeperator);
    item.SetCommandTree(commands);
  }
  // Three tools, one at each depth of the tool tree, and the command inside `menu` make four; the
  // separator is not of a counting class.
  EXPECT_EQ(g_destroyed, 4);
}

}  // namespace
