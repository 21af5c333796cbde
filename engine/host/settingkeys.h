#pragma once

#include <QLatin1String>

namespace pantilo {

// One key of the settings store with the value a read yields while the key is absent.
struct SettingKey {
    QLatin1String name;
    QLatin1String defaultValue;
};

// Every key the program keeps, with its default. The output folder's default is computed
// at the moment it is read (the desktop folder, see defaultOutputFolder), so its entry
// here has none; a read of "Snapshot" for the sample list passes the text "False".
namespace SettingKeys {
inline constexpr SettingKey Rows{QLatin1String("txtRows"), QLatin1String("2")};
inline constexpr SettingKey Columns{QLatin1String("txtCols"), QLatin1String("3")};
inline constexpr SettingKey OutputFolder{QLatin1String("Text3"), QLatin1String("")};
inline constexpr SettingKey Quality{QLatin1String("Text4"), QLatin1String("85")};
inline constexpr SettingKey SaveAsBmp{QLatin1String("Option1"), QLatin1String("1")};
inline constexpr SettingKey SaveAsJpg{QLatin1String("Option2"), QLatin1String("0")};
// "1" when "Save as PNG" is chosen; it counts only while neither BMP nor JPG is stored as
// chosen, so a store last written by a program without PNG keeps its choice.
inline constexpr SettingKey SaveAsPng{QLatin1String("Option3"), QLatin1String("0")};
inline constexpr SettingKey LastFolder{QLatin1String("LastFolder"), QLatin1String("")};
inline constexpr SettingKey Extension{QLatin1String("Extension"), QLatin1String("jpg")};
inline constexpr SettingKey Snapshot{QLatin1String("Snapshot"), QLatin1String("")};
// The grid preview window's size as "<width>x<height>"; empty for its default size.
inline constexpr SettingKey PreviewSize{QLatin1String("PreviewSize"), QLatin1String("")};

inline constexpr SettingKey all[] = {Rows,      Columns,   OutputFolder, Quality,
                                     SaveAsBmp, SaveAsJpg, SaveAsPng,    LastFolder,
                                     Extension, Snapshot,  PreviewSize};
} // namespace SettingKeys

} // namespace pantilo
