/*
 * Keeps a widget Blueprint's tree and the guid of each widget variable. The OnVariable methods
 * keep the name-to-guid map in step as widgets come, change name and go, while the custom property
 * methods carry it through text export and import.
 */
#include "WidgetBlueprint.h"

#include "Blueprint/WidgetTree.h"
#include "Misc/OutputDevice.h"

namespace
{
	const TCHAR* const VariableLinePrefix = TEXT("CustomProperties WidgetVariable ");

	// Returns the text between the quotes after Key, or an empty string when the key or closing
	// quote is missing. In CustomProperties WidgetVariable Name="Ok", the marker starts at 32, the
	// value at 38 and the end quote is at 40, giving Ok.
	FString QuotedValue(const FString& Line, const TCHAR* Key)
	{
		const FString Marker = FString(Key) + TEXT("=\"");
		const int32 Start = Line.Find(Marker, ESearchCase::CaseSensitive);
		if (Start == INDEX_NONE) { return FString(); }
		const int32 ValueStart = Start + Marker.Len();
		const int32 End = Line.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, ValueStart);
		return End == INDEX_NONE ? FString() : Line.Mid(ValueStart, End - ValueStart);
	}
}

void UWidgetBlueprint::OnVariableAdded(const FName& VariableName)
{
	// A known name keeps its guid, so adding it twice does not change the variable's identity.
	if (!WidgetVariableNameToGuidMap.Contains(VariableName))
	{
		WidgetVariableNameToGuidMap.Add(VariableName, FGuid::NewGuid());
	}
}

void UWidgetBlueprint::OnVariableRenamed(const FName& OldName, const FName& NewName)
{
	if (const FGuid* Guid = WidgetVariableNameToGuidMap.Find(OldName))
	{
		// Copied first, because Guid points into the map and Remove invalidates it.
		const FGuid Kept = *Guid;
		WidgetVariableNameToGuidMap.Remove(OldName);
		WidgetVariableNameToGuidMap.Add(NewName, Kept);
	}
}

void UWidgetBlueprint::OnVariableRemoved(const FName& VariableName)
{
	WidgetVariableNameToGuidMap.Remove(VariableName);
}

TArray<UWidget*> UWidgetBlueprint::GetAllSourceWidgets() const
{
	TArray<UWidget*> Widgets;
	if (WidgetTree)
	{
		WidgetTree->GetAllWidgets(Widgets);
	}
	return Widgets;
}

UClass* UWidgetBlueprint::GetBlueprintClass() const
{
	return UWidgetBlueprintGeneratedClass::StaticClass();
}

void UWidgetBlueprint::PostInitProperties()
{
	Super::PostInitProperties();
	// The class default object gets no tree, and a tree that is already set is kept.
	if (!HasAnyFlags(RF_ClassDefaultObject) && !WidgetTree)
	{
		WidgetTree = NewObject<UWidgetTree>(this, UWidgetTree::StaticClass(), FName(TEXT("WidgetTree")), RF_Transactional);
	}
}

void UWidgetBlueprint::ExportCustomProperties(FOutputDevice& Out, uint32 Indent)
{
	Super::ExportCustomProperties(Out, Indent);
	for (const TPair<FName, FGuid>& Entry : WidgetVariableNameToGuidMap)
	{
		Out.Logf(TEXT("%s%sName=\"%s\" Guid=\"%s\"\n"), *FString::ChrN(Indent, TEXT(' ')), VariableLinePrefix, *Entry.Key.ToString(), *Entry.Value.ToString());
	}
}

void UWidgetBlueprint::ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn)
{
	Super::ImportCustomProperties(SourceText, Warn);
	// The text replaces the map instead of merging into it; a name listed twice ends with its last
	// guid.
	WidgetVariableNameToGuidMap.Reset();
	TArray<FString> Lines;
	FString(SourceText).ParseIntoArrayLines(Lines);
	for (const FString& RawLine : Lines)
	{
		const FString Line = RawLine.TrimStart();
		if (!Line.StartsWith(VariableLinePrefix, ESearchCase::CaseSensitive)) { continue; }
		const FString Name = QuotedValue(Line, TEXT("Name"));
		FGuid Guid;
		// The length is checked before FName is built, since an FName cannot hold NAME_SIZE
		// characters.
		if (!Name.IsEmpty() && Name.Len() < NAME_SIZE && FGuid::Parse(QuotedValue(Line, TEXT("Guid")), Guid))
		{
			WidgetVariableNameToGuidMap.Add(FName(*Name), Guid);
		}
	}
}
