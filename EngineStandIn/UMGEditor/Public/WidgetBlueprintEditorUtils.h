// FWidgetBlueprintEditorUtils: edits of a Widget Blueprint's tree that keep its bindings, animations and
// variables consistent.
//
// - DeleteWidgets removes each widget with its whole subtree from the tree (parent panel, root or named slot),
//   drops the property bindings and animation bindings naming any of them, forgets their variable ids, moves the
//   removed widgets to the transient package (their names become free) and marks the Blueprint structurally
//   modified. Every object it changes is Modify'd first, so one undo brings all back. Headless there is no one
//   to ask: WarnAndAskUser deletes as DeleteSilently does.
// - ReplaceWidgets (stand-in form: the engine's needs an open widget editor) puts a new widget of WidgetClass in
//   each widget's place: the same slot object (so its layout) in the same parent, or the root or named slot it
//   filled; a panel's children move into the new widget. With MaintainNameAndReferences the new widget takes
//   the old one's name, variable flag and designer label, so bindings, animations and graph getters keep
//   working; UseDefaultNaming keeps the new unique name and renames the references to it. A widget is left as
//   it is (and the call answers false) when the class is not a concrete widget class or the new widget could
//   not hold the old one's children.
// - ImportPropertiesFromText sets each named property (found without case, inherited ones included) from its
//   text form; unknown names are ignored. Each change goes through PreEditChange / PostEditChangeProperty.
#pragma once

#include "CoreMinimal.h"
#include "WidgetReference.h"

class UClass;
class UObject;
class UWidgetBlueprint;

enum class EDeleteWidgetWarningType : uint8
{
	WarnAndAskUser,
	DeleteSilently,
};

enum class EReplaceWidgetNamingMethod : uint8
{
	MaintainNameAndReferences,
	MaintainNameAndReferencesForUnmodified,
	UseDefaultNaming,
};

class UMGEDITOR_API FWidgetBlueprintEditorUtils
{
public:
	static void DeleteWidgets(UWidgetBlueprint* Blueprint, TSet<FWidgetReference> Widgets, EDeleteWidgetWarningType WarningType);
	static bool ReplaceWidgets(UWidgetBlueprint* Blueprint, TSet<FWidgetReference> Widgets, UClass* WidgetClass, EReplaceWidgetNamingMethod NewWidgetNamingMethod);
	static void ImportPropertiesFromText(UObject* Object, const TMap<FName, FString>& ExportedProperties);
};
