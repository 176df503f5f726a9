#include "EdGraphUtilities.h"

#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphSchema.h"
#include "MaterialGraph/MaterialGraph.h"
#include "MaterialGraph/MaterialGraphNode.h"
#include "MaterialGraph/MaterialGraphNode_Comment.h"
#include "StandIn/EdGraphPinText.h"
#include "StandIn/GraphImportSeams.h"
#include "StandIn/StandardMacros.h"
#include "StandIn/T3DDocument.h"
#include "UObject/UObjectHash.h"
#include "UObject/UnrealType.h"

DEFINE_LOG_CATEGORY_STATIC(LogEdGraphUtilities, Log, All);

using namespace UE::StandIn;

namespace
{
	ET3DExistingLinkMode GExistingLinkMode = ET3DExistingLinkMode::OneSided;
	TWeakObjectPtr<UEdGraphNode> GOutsideLinkTarget;

	TArray<TSharedPtr<FGraphPanelNodeFactory>>& VisualNodeFactories()
	{
		static TArray<TSharedPtr<FGraphPanelNodeFactory>> Factories;
		return Factories;
	}

	// ---------------------------------------------------------------------------------------------
	// Export

	bool IsExportedProperty(const FProperty* Property)
	{
		return !Property->HasAnyPropertyFlags(CPF_Transient | CPF_DuplicateTransient | CPF_TextExportTransient | CPF_Deprecated);
	}

	/** A value in the editor's paste form: object references in the newer quoted form, names delimited. */
	FString ExportValue(const FProperty* Property, const void* Value, UObject* Parent)
	{
		if (const FObjectPropertyBase* Object = CastField<FObjectPropertyBase>(Property))
		{
			// A material node (or comment box) names its nested expression relative to itself, as the material
			// editor's copy does.
			const UObject* Target = Object->GetObjectPropertyValue(Value);
			const bool bMaterialNode = Parent && (Parent->IsA<UMaterialGraphNode>() || Parent->IsA<UMaterialGraphNode_Comment>());
			if (Target && bMaterialNode && Target->IsIn(Parent))
			{
				return MakeT3DObjectReference(Target->GetClass()->GetPathName(), Target->GetPathName(Parent));
			}
			return MakeT3DObjectText(Target);
		}
		if (CastField<FNameProperty>(Property))
		{
			return QuoteT3DString(((const FName*)Value)->ToString());
		}
		FString Text;
		Property->ExportTextItem_Direct(Text, Value, nullptr, Parent, PPF_None);
		return Text;
	}

	void AddPropertyLines(UObject* Object, FT3DBlock& Block)
	{
		const UObject* Defaults = Object->GetArchetype();
		for (TFieldIterator<FProperty> It(Object->GetClass()); It; ++It)
		{
			const FProperty* Property = *It;
			if (!IsExportedProperty(Property))
			{
				continue;
			}
			// Most properties keep their defaults: the name is only made for one that is written.
			if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
			{
				if (Defaults && Property->Identical_InContainer(Object, Defaults))
				{
					continue;
				}
				const FString Name = Property->GetName();
				FScriptArrayHelper Helper(Array, Array->ContainerPtrToValuePtr<void>(Object));
				for (int32 Index = 0; Index < Helper.Num(); ++Index)
				{
					Block.AddProperty(Name, ExportValue(Array->Inner, Helper.GetRawPtr(Index), Object), Index);
				}
				continue;
			}
			for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
			{
				if (Defaults && Property->Identical_InContainer(Object, Defaults, Index))
				{
					continue;
				}
				Block.AddProperty(Property->GetName(), ExportValue(Property, Property->ContainerPtrToValuePtr<void>(Object, Index), Object), Property->ArrayDim > 1 ? Index : INDEX_NONE);
			}
		}
	}

	void AddCustomLines(UObject* Object, FT3DBlock& Block)
	{
		if (const UEdGraphNode* Node = Cast<UEdGraphNode>(Object))
		{
			// The block is written right after it is built (ExportNodesToText), so the pins go in as they are.
			Block.bWriteLivePins = true;
			Node->StandInExportCustomBlock(Block);
			return;
		}
		FStringOutputDevice Custom;
		Object->ExportCustomProperties(Custom, 0);
		if (Custom.IsEmpty())
		{
			return;
		}
		const TArray<FT3DBlock> Parsed = ReadT3DDocument(TEXT("Begin Object\n") + Custom + TEXT("\nEnd Object\n"));
		if (Parsed.Num() == 0)
		{
			return;
		}
		for (const FT3DEntry& Entry : Parsed[0].Entries)
		{
			if (Entry.Kind == ET3DEntryKind::Pin) { Block.AddPin(Parsed[0].Pins[Entry.Index]); }
			else if (Entry.Kind == ET3DEntryKind::Custom) { Block.AddCustomLine(Parsed[0].CustomLines[Entry.Index].Kind, Parsed[0].CustomLines[Entry.Index].Body); }
		}
	}

	TArray<UObject*> DirectSubObjects(UObject* Object)
	{
		TArray<UObject*> Children;
		GetObjectsWithOuter(Object, Children, false);
		Children.RemoveAll([](UObject* Child) { return !IsValid(Child); });
		return Children;
	}

	void SetHeader(UObject* Object, bool bWithClass, FT3DBlock& Block)
	{
		const FString ClassPath = MakeT3DPathName(Object->GetClass());
		if (bWithClass)
		{
			Block.SetAttribute(TEXT("Class"), ClassPath);
		}
		Block.SetAttribute(TEXT("Name"), QuoteT3DString(Object->GetName()));
		Block.SetAttribute(TEXT("ExportPath"), MakeT3DObjectReference(ClassPath, Object->GetPathName()));
	}

	void BuildDeclaration(UObject* Object, FT3DBlock& Block)
	{
		SetHeader(Object, true, Block);
		for (UObject* Child : DirectSubObjects(Object))
		{
			BuildDeclaration(Child, Block.AddChild());
		}
	}

	void BuildDefinition(UObject* Object, FT3DBlock& Block)
	{
		SetHeader(Object, false, Block);
		for (UObject* Child : DirectSubObjects(Object))
		{
			BuildDefinition(Child, Block.AddChild());
		}
		AddPropertyLines(Object, Block);
		AddCustomLines(Object, Block);
	}

	void BuildNodeBlock(UObject* Node, FT3DBlock& Block)
	{
		SetHeader(Node, true, Block);
		const TArray<UObject*> Children = DirectSubObjects(Node);
		for (UObject* Child : Children) { BuildDeclaration(Child, Block.AddChild()); }
		for (UObject* Child : Children) { BuildDefinition(Child, Block.AddChild()); }
		AddPropertyLines(Node, Block);
		AddCustomLines(Node, Block);
	}

	// ---------------------------------------------------------------------------------------------
	// Import

	bool IsUsableObjectName(const FString& Name)
	{
		if (Name.IsEmpty() || Name.Equals(TEXT("None"), ESearchCase::IgnoreCase))
		{
			return false;
		}
		for (const TCHAR* C = INVALID_OBJECTNAME_CHARACTERS; *C; ++C)
		{
			int32 Found = INDEX_NONE;
			if (Name.FindChar(*C, Found))
			{
				return false;
			}
		}
		return true;
	}

	UClass* ResolveClass(const FString& ClassText)
	{
		FString Text = ClassText.TrimStartAndEnd();
		FString ClassPath;
		FString ObjectPath;
		if (ParseT3DObjectReference(Text, ClassPath, ObjectPath))
		{
			Text = ObjectPath; // Class'/Script/X.Y' and quoted forms
		}
		if (Text.IsEmpty())
		{
			return nullptr;
		}
		if (UClass* Class = UClass::TryFindTypeSlow<UClass>(Text))
		{
			return Class;
		}
		int32 Dot = INDEX_NONE;
		if (Text.FindLastChar('.', Dot))
		{
			return UClass::TryFindTypeSlow<UClass>(Text.Mid(Dot + 1));
		}
		return nullptr;
	}

	/** The node class of a block, when the graph's schema accepts it; the reason otherwise. */
	UClass* ResolveNodeClass(const UEdGraph* Graph, const FT3DBlock& Block, FString& OutReason)
	{
		UClass* Class = ResolveClass(Block.GetClass());
		if (!Class)
		{
			OutReason = TEXT("unknown class");
			return nullptr;
		}
		if (!Class->IsChildOf(UEdGraphNode::StaticClass()) || Class->HasAnyClassFlags(CLASS_Abstract))
		{
			OutReason = TEXT("not a graph node class");
			return nullptr;
		}
		const UEdGraphNode* Defaults = Cast<UEdGraphNode>(Class->GetDefaultObject());
		if (!Defaults || !Defaults->CanCreateUnderSpecifiedSchema(Graph->GetSchema()))
		{
			OutReason = TEXT("refused by the graph's schema");
			return nullptr;
		}
		return Class;
	}

	void ImportValue(UObject* Object, const FProperty* Property, void* Address, const FString& Raw)
	{
		if (const FObjectPropertyBase* ObjectProperty = CastField<FObjectPropertyBase>(Property))
		{
			UObject* Value = ResolveT3DObjectText(Raw);
			if (!Value && !ParseT3DValue(Raw).IsNone())
			{
				return; // an object that is not there: the value stays
			}
			UClass* Required = ObjectProperty->PropertyClass;
			if (const FClassProperty* ClassProperty = CastField<FClassProperty>(Property))
			{
				if (Value && (!Value->IsA<UClass>() || (ClassProperty->MetaClass && !((UClass*)Value)->IsChildOf(ClassProperty->MetaClass)))) { return; }
			}
			else if (Value && Required && !Value->IsA(Required))
			{
				return;
			}
			ObjectProperty->SetObjectPropertyValue(Address, Value);
			return;
		}
		FOutputDeviceNull Errors;
		Property->ImportText_Direct(*Raw, Address, Object, PPF_None, &Errors);
	}

	void ApplyProperties(UObject* Object, const FT3DBlock& Block)
	{
		for (const FT3DProperty& Line : Block.Properties)
		{
			FProperty* Property = Object->GetClass()->FindPropertyByName(FName(*Line.Name));
			if (!Property)
			{
				continue; // unknown properties are ignored
			}
			if (Line.Index == INDEX_NONE)
			{
				ImportValue(Object, Property, Property->ContainerPtrToValuePtr<void>(Object), Line.RawValue);
				continue;
			}
			if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
			{
				if (Line.Index > 100000)
				{
					continue; // an index no paste can mean: not worth the memory
				}
				FScriptArrayHelper Helper(Array, Array->ContainerPtrToValuePtr<void>(Object));
				if (Helper.Num() <= Line.Index)
				{
					Helper.Resize(Line.Index + 1);
				}
				ImportValue(Object, Array->Inner, Helper.GetRawPtr(Line.Index), Line.RawValue);
			}
			else if (Line.Index < Property->ArrayDim)
			{
				ImportValue(Object, Property, Property->ContainerPtrToValuePtr<void>(Object, Line.Index), Line.RawValue);
			}
		}
	}

	FString CustomText(const TArray<FT3DPinRecord>& Pins, const FT3DBlock& Block)
	{
		FString Text;
		for (const FT3DPinRecord& Pin : Pins)
		{
			Text += TEXT("CustomProperties Pin ");
			AppendT3DPinRecord(Pin, Text);
			Text += TEXT('\n');
		}
		for (const FT3DCustomLine& Line : Block.CustomLines)
		{
			if (!Line.Kind.Equals(TEXT("Pin"), ESearchCase::IgnoreCase))
			{
				Text += TEXT("CustomProperties ") + Line.Kind + TEXT(" ") + Line.Body + TEXT("\n");
			}
		}
		return Text;
	}

	/** The object a definition block names among the objects made inside Outer. */
	UObject* FindSubObject(UObject* Outer, const FString& Name)
	{
		return Name.IsEmpty() ? nullptr : StaticFindObjectFast(UObject::StaticClass(), Outer, FName(*Name));
	}

	void CreateDeclaredSubObjects(UObject* Outer, const FT3DBlock& Block, TArray<UObject*>& OutCreated)
	{
		for (const FT3DBlock& Child : Block.Children)
		{
			if (Child.IsDefinition())
			{
				continue;
			}
			UClass* Class = ResolveClass(Child.GetClass());
			const FString Name = Child.GetName();
			if (!Class || Class->HasAnyClassFlags(CLASS_Abstract) || Class->IsChildOf(UClass::StaticClass()) || !IsUsableObjectName(Name) || FindSubObject(Outer, Name))
			{
				continue; // legacy pin objects and unknown classes make nothing
			}
			UObject* SubObject = NewObject<UObject>(Outer, Class, FName(*Name), RF_Transactional);
			OutCreated.Add(SubObject);
			CreateDeclaredSubObjects(SubObject, Child, OutCreated);
		}
	}

	void ApplyDefinitions(UObject* Outer, const FT3DBlock& Block)
	{
		for (const FT3DBlock& Child : Block.Children)
		{
			if (!Child.IsDefinition())
			{
				continue;
			}
			UObject* SubObject = FindSubObject(Outer, Child.GetName());
			if (!SubObject)
			{
				continue;
			}
			ApplyDefinitions(SubObject, Child);
			ApplyProperties(SubObject, Child);
			TArray<FT3DPinRecord> Pins;
			CollectT3DPinRecords(Child, Pins);
			const FString Custom = CustomText(Pins, Child);
			if (!Custom.IsEmpty())
			{
				SubObject->ImportCustomProperties(*Custom, GWarn);
			}
		}
	}

	UEdGraphNode* CreateNodeFromBlock(UEdGraph* Graph, const FT3DBlock& Block, TArray<UObject*>& OutSubObjects)
	{
		FString Reason;
		UClass* Class = ResolveNodeClass(Graph, Block, Reason);
		if (!Class)
		{
			UE_LOG(LogEdGraphUtilities, Verbose, TEXT("ImportNodesFromText: block %s (class %s) makes no node: %s"), *Block.GetName(), *Block.GetClass(), *Reason);
			return nullptr;
		}
		const FString TextName = Block.GetName();
		const bool bNameFree = IsUsableObjectName(TextName) && !FindSubObject(Graph, TextName);
		const FName Name = bNameFree ? FName(*TextName) : MakeUniqueObjectName(Graph, Class);
		UEdGraphNode* Node = NewObject<UEdGraphNode>(Graph, Class, Name, RF_Transactional);

		CreateDeclaredSubObjects(Node, Block, OutSubObjects);
		ApplyDefinitions(Node, Block);
		ApplyProperties(Node, Block);

		TArray<FT3DPinRecord> Pins;
		CollectT3DPinRecords(Block, Pins);
		Node->StandInImportCustomBlock(Block);
		if (Pins.Num() == 0)
		{
			Node->AllocateDefaultPins();
		}
		if (!Node->NodeGuid.IsValid())
		{
			Node->CreateNewGuid();
		}
		return Node;
	}

	UEdGraphNode* FindExistingNode(const UEdGraph* Graph, const FString& Name, const TArray<UEdGraphNode*>& Imported)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node && !Imported.Contains(Node) && Node->GetName().Equals(Name, ESearchCase::IgnoreCase))
			{
				return Node;
			}
		}
		return nullptr;
	}

	void ResolveImportedLinks(UEdGraph* Graph, const TArray<UEdGraphNode*>& Imported, const TMap<FString, UEdGraphNode*>& ByTextName)
	{
		for (UEdGraphNode* Node : Imported)
		{
			for (const UEdGraphNode::FPendingPinLink& Link : Node->StandInPendingLinks)
			{
				Link.Pin->LinkedTo.Reset();
			}
		}
		for (UEdGraphNode* Node : Imported)
		{
			for (const UEdGraphNode::FPendingPinLink& Link : Node->StandInPendingLinks)
			{
				if (UEdGraphNode* const* Other = ByTextName.Find(Link.NodeName))
				{
					if (UEdGraphPin* Target = (*Other)->FindPinById(Link.PinId))
					{
						Link.Pin->MakeLinkTo(Target); // both sides, once
						continue;
					}
				}
				else if (UEdGraphNode* Existing = FindExistingNode(Graph, Link.NodeName, Imported))
				{
					if (UEdGraphPin* Target = Existing->FindPinById(Link.PinId))
					{
						switch (GExistingLinkMode)
						{
						case ET3DExistingLinkMode::OneSided: Link.Pin->LinkedTo.AddUnique(Target); break;
						case ET3DExistingLinkMode::Stale: Link.Pin->LinkedTo.Add(nullptr); break;
						case ET3DExistingLinkMode::Dropped: break;
						}
						continue;
					}
				}
				UEdGraphNode* Outside = GOutsideLinkTarget.Get();
				if (Outside && Outside->GetName().Equals(Link.NodeName, ESearchCase::IgnoreCase))
				{
					if (UEdGraphPin* Target = Outside->FindPinById(Link.PinId))
					{
						Link.Pin->LinkedTo.AddUnique(Target);
						continue;
					}
				}
				Link.Pin->LinkedTo.Add(nullptr); // stale: left for link repair
			}
			Node->StandInPendingLinks.Reset();
		}
	}
}

namespace
{
	/** A material node whose text carried no usable expression shows nothing: the paste leaves it out. */
	bool DropMaterialNodeWithoutExpression(UEdGraph* Graph, UEdGraphNode* Node)
	{
		const UMaterialGraphNode* MaterialNode = Cast<UMaterialGraphNode>(Node);
		if (!MaterialNode || MaterialNode->MaterialExpression)
		{
			return false;
		}
		UE_LOG(LogEdGraphUtilities, Verbose, TEXT("ImportNodesFromText: %s carries no material expression; left out"), *Node->GetName());
		Node->BreakAllNodeLinks();
		Graph->Nodes.Remove(Node);
		Node->MarkAsGarbage();
		return true;
	}
}

namespace UE::StandIn
{
	void SetT3DExistingLinkMode(ET3DExistingLinkMode Mode) { GExistingLinkMode = Mode; }
	ET3DExistingLinkMode GetT3DExistingLinkMode() { return GExistingLinkMode; }
	void SetT3DOutsideLinkTargetForTest(UEdGraphNode* Node) { GOutsideLinkTarget = Node; }
}

void FEdGraphUtilities::ExportNodesToText(TSet<UObject*> NodesToExport, FString& ExportedText)
{
	check(IsInGameThread());
	ExportedText.Reset();
	const FScopedT3DExportTextCache ExportTexts;
	// Each node's block is written as soon as it is built: a large graph's text is megabytes, its blocks more.
	int32 Exported = 0;
	for (UObject* Object : NodesToExport)
	{
		if (IsValid(Object) && Object->IsA<UEdGraphNode>())
		{
			// A material node's text nests its expression, as the material editor's copy does.
			UMaterialGraphNode* MaterialNode = Cast<UMaterialGraphNode>(Object);
			UMaterialGraphNode_Comment* MaterialComment = Cast<UMaterialGraphNode_Comment>(Object);
			if (MaterialNode) { MaterialNode->PrepareForCopying(); }
			if (MaterialComment) { MaterialComment->PrepareForCopying(); }
			FT3DBlock Block;
			BuildNodeBlock(Object, Block);
			AppendT3DBlock(Block, 0, ExportedText); // the pins are read as they are while the node is prepared for copying
			if (MaterialNode) { MaterialNode->PostCopyNode(); }
			if (MaterialComment) { MaterialComment->PostCopyNode(); }
			if (++Exported == 1)
			{
				// Room for all the nodes at about the first one's size, so the text is not copied as it grows.
				ExportedText.Reserve(int32(FMath::Min<int64>(int64(ExportedText.Len()) * NodesToExport.Num() * 11 / 10, MAX_int32)));
			}
		}
	}
}

void FEdGraphUtilities::ImportNodesFromText(UEdGraph* DestinationGraph, const FString& TextToImport, TSet<UEdGraphNode*>& ImportedNodeSet)
{
	check(IsInGameThread());
	if (!DestinationGraph)
	{
		return;
	}
	EnsureStandardMacroLibraries(); // macro references name them
	const TArray<FT3DBlock> Blocks = ReadT3DDocument(TextToImport);
	TArray<UEdGraphNode*> Imported;
	TArray<UObject*> SubObjects;
	TMap<FString, UEdGraphNode*> ByTextName;
	++UEdGraphNode::StandInDeferLinkResolution;
	for (const FT3DBlock& Block : Blocks)
	{
		if (UEdGraphNode* Node = CreateNodeFromBlock(DestinationGraph, Block, SubObjects))
		{
			Imported.Add(Node);
			const FString TextName = Block.GetName();
			if (!TextName.IsEmpty() && !ByTextName.Contains(TextName))
			{
				ByTextName.Add(TextName, Node);
			}
		}
	}
	--UEdGraphNode::StandInDeferLinkResolution;

	ResolveImportedLinks(DestinationGraph, Imported, ByTextName);
	for (UObject* SubObject : SubObjects)
	{
		if (UEdGraphNode* Inner = Cast<UEdGraphNode>(SubObject))
		{
			Inner->ResolvePendingPinLinks(); // nodes of nested graphs link among themselves by name
			Inner->StandInPendingLinks.Reset();
		}
	}
	int32 Added = 0;
	for (UEdGraphNode* Node : Imported)
	{
		DestinationGraph->Nodes.Add(Node);
		Node->PostPasteNode();
		if (DropMaterialNodeWithoutExpression(DestinationGraph, Node))
		{
			continue;
		}
		ImportedNodeSet.Add(Node);
		++Added;
	}
	if (UMaterialGraph* MaterialGraph = Cast<UMaterialGraph>(DestinationGraph))
	{
		MaterialGraph->LinkMaterialExpressionsFromGraph(); // the pasted links become the expressions' inputs
	}
	if (Added > 0)
	{
		DestinationGraph->NotifyGraphChanged();
	}
}

bool FEdGraphUtilities::CanImportNodesFromText(const UEdGraph* DestinationGraph, const FString& TextToImport)
{
	if (!DestinationGraph)
	{
		return false;
	}
	FString Reason;
	for (const FT3DBlock& Block : ReadT3DDocument(TextToImport))
	{
		UClass* Class = ResolveNodeClass(DestinationGraph, Block, Reason);
		const bool bNeedsExpression = Class && Class->IsChildOf(UMaterialGraphNode::StaticClass());
		if (Class && (!bNeedsExpression || Block.Children.ContainsByPredicate([](const FT3DBlock& Child) { return !Child.IsDefinition(); })))
		{
			return true;
		}
	}
	return false;
}

void FEdGraphUtilities::RegisterVisualNodeFactory(TSharedPtr<FGraphPanelNodeFactory> NewFactory)
{
	if (NewFactory.IsValid())
	{
		VisualNodeFactories().Add(NewFactory);
	}
}

void FEdGraphUtilities::UnregisterVisualNodeFactory(TSharedPtr<FGraphPanelNodeFactory> OldFactory)
{
	VisualNodeFactories().Remove(OldFactory);
}

const TArray<TSharedPtr<FGraphPanelNodeFactory>>& FEdGraphUtilities::StandInGetVisualNodeFactories()
{
	return VisualNodeFactories();
}
