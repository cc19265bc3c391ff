#pragma once

// The built-in catalogue: English keys and their translations, compiled in so that no
// message files are needed at run time. Every VALUES_ table is index-aligned with KEYS.

namespace i18n_data {

// Sorted by strcmp: the lookup is a binary search. A new key goes in at its sorted place,
// and every VALUES_ table gets its translation at the same index.
inline constexpr const char* KEYS[] = {
    /* 0 */ "%d Cores",
    /* 1 */ "%d Cores / %d Threads",
    /* 2 */ "Apply",
    /* 3 */ "Automatic",
    /* 4 */ "Background",
    /* 5 */ "Balanced",
    /* 6 */ "Balanced-H",
    /* 7 */ "Balanced-L",
    /* 8 */ "Cluster %d",
    /* 9 */ "Colors",
    /* 10 */ "Columns",
    /* 11 */ "Core %d",
    /* 12 */ "Dark",
    /* 13 */ "Developed by",
    /* 14 */ "Disclaimer",
    /* 15 */ "Efficiency",
    /* 16 */ "Gear",
    /* 17 */ "Horizontal",
    /* 18 */ "Language",
    /* 19 */ "Launch at Login",
    /* 20 */ "Light",
    /* 21 */ "Orientation",
    /* 22 */ "Panels",
    /* 23 */ "Performance",
    /* 24 */ "RAM",
    /* 25 */ "Reset colors",
    /* 26 */ "Settings",
    /* 27 */ "Super",
    /* 28 */ "Text",
    /* 29 */ "Theme",
    /* 30 */
    "This software is provided \"as is\", without warranty of any "
    "kind, express or implied. Use at your own risk. The author shall "
    "not be liable for any damages arising from the use of this "
    "software.",
    /* 31 */ "Throttle",
    /* 32 */ "Total",
    /* 33 */ "Vertical",
};

inline constexpr int KEY_COUNT = sizeof(KEYS) / sizeof(KEYS[0]);

struct LangEntry {
    const char* code;
    const char* native_name;
    bool rtl;
    const char* const* values;
};

// Patterns keep their key's conversion specifiers in the same order; they are fed to printf.
inline constexpr const char* VALUES_ar[] = {
    /* 0 %d Cores */ "الأنوية: %d",
    /* 1 %d Cores / %d Threads */ "الأنوية: %d / الخيوط: %d",
    /* 2 Apply */ "تطبيق",
    /* 3 Automatic */ "تلقائي",
    /* 4 Background */ "الخلفية",
    /* 5 Balanced */ "متوازن",
    /* 6 Balanced-H */ "متوازن (H)",
    /* 7 Balanced-L */ "متوازن (L)",
    /* 8 Cluster %d */ "المجموعة %d",
    /* 9 Colors */ "الألوان",
    /* 10 Columns */ "الأعمدة",
    /* 11 Core %d */ "النواة %d",
    /* 12 Dark */ "داكن",
    /* 13 Developed by */ "من تطوير",
    /* 14 Disclaimer */ "إخلاء المسؤولية",
    /* 15 Efficiency */ "الكفاءة",
    /* 16 Gear */ "الترس",
    /* 17 Horizontal */ "أفقي",
    /* 18 Language */ "اللغة",
    /* 19 Launch at Login */ "التشغيل عند تسجيل الدخول",
    /* 20 Light */ "فاتح",
    /* 21 Orientation */ "الاتجاه",
    /* 22 Panels */ "اللوحات",
    /* 23 Performance */ "الأداء",
    /* 24 RAM */ "الذاكرة",
    /* 25 Reset colors */ "إعادة تعيين الألوان",
    /* 26 Settings */ "الإعدادات",
    /* 27 Super */ "فائق",
    /* 28 Text */ "النص",
    /* 29 Theme */ "السمة",
    /* 30 disclaimer */
    "يُقدَّم هذا البرنامج «كما هو» دون أي ضمان من أي نوع، صريحًا كان "
    "أو ضمنيًا. استخدمه على مسؤوليتك الخاصة. لا يتحمل المؤلف أي "
    "مسؤولية عن أي أضرار تنشأ عن استخدام هذا البرنامج.",
    /* 31 Throttle */ "خفض التردد",
    /* 32 Total */ "الإجمالي",
    /* 33 Vertical */ "عمودي",
};

inline constexpr const char* VALUES_bg[] = {
    /* 0 %d Cores */ "%d ядра",
    /* 1 %d Cores / %d Threads */ "%d ядра / %d нишки",
    /* 2 Apply */ "Прилагане",
    /* 3 Automatic */ "Автоматично",
    /* 4 Background */ "Фон",
    /* 5 Balanced */ "Балансирани",
    /* 6 Balanced-H */ "Балансирани (H)",
    /* 7 Balanced-L */ "Балансирани (L)",
    /* 8 Cluster %d */ "Клъстер %d",
    /* 9 Colors */ "Цветове",
    /* 10 Columns */ "Колони",
    /* 11 Core %d */ "Ядро %d",
    /* 12 Dark */ "Тъмна",
    /* 13 Developed by */ "Разработено от",
    /* 14 Disclaimer */ "Отказ от отговорност",
    /* 15 Efficiency */ "Ефективност",
    /* 16 Gear */ "Зъбно колело",
    /* 17 Horizontal */ "Хоризонтално",
    /* 18 Language */ "Език",
    /* 19 Launch at Login */ "Стартиране при влизане",
    /* 20 Light */ "Светла",
    /* 21 Orientation */ "Ориентация",
    /* 22 Panels */ "Панели",
    /* 23 Performance */ "Производителност",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Нулиране на цветовете",
    /* 26 Settings */ "Настройки",
    /* 27 Super */ "Супер",
    /* 28 Text */ "Текст",
    /* 29 Theme */ "Тема",
    /* 30 disclaimer */
    "Този софтуер се предоставя „такъв, какъвто е“, без каквато и да "
    "е гаранция, изрична или подразбираща се. Използвате го на свой "
    "собствен риск. Авторът не носи отговорност за каквито и да е "
    "щети, произтичащи от използването на този софтуер.",
    /* 31 Throttle */ "Ограничаване",
    /* 32 Total */ "Общо",
    /* 33 Vertical */ "Вертикално",
};

inline constexpr const char* VALUES_bn[] = {
    /* 0 %d Cores */ "%d কোর",
    /* 1 %d Cores / %d Threads */ "%d কোর / %d থ্রেড",
    /* 2 Apply */ "প্রয়োগ করুন",
    /* 3 Automatic */ "স্বয়ংক্রিয়",
    /* 4 Background */ "পটভূমি",
    /* 5 Balanced */ "ভারসাম্যপূর্ণ",
    /* 6 Balanced-H */ "ভারসাম্যপূর্ণ (H)",
    /* 7 Balanced-L */ "ভারসাম্যপূর্ণ (L)",
    /* 8 Cluster %d */ "ক্লাস্টার %d",
    /* 9 Colors */ "রং",
    /* 10 Columns */ "কলাম",
    /* 11 Core %d */ "কোর %d",
    /* 12 Dark */ "গাঢ়",
    /* 13 Developed by */ "নির্মাতা",
    /* 14 Disclaimer */ "দায়মুক্তি",
    /* 15 Efficiency */ "দক্ষতা",
    /* 16 Gear */ "গিয়ার",
    /* 17 Horizontal */ "অনুভূমিক",
    /* 18 Language */ "ভাষা",
    /* 19 Launch at Login */ "লগইনের সময় চালু করুন",
    /* 20 Light */ "হালকা",
    /* 21 Orientation */ "দিকবিন্যাস",
    /* 22 Panels */ "প্যানেল",
    /* 23 Performance */ "কর্মক্ষমতা",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "রং রিসেট করুন",
    /* 26 Settings */ "সেটিংস",
    /* 27 Super */ "সুপার",
    /* 28 Text */ "লেখা",
    /* 29 Theme */ "থিম",
    /* 30 disclaimer */
    "এই সফটওয়্যারটি \"যেমন আছে\" অবস্থায়, প্রকাশ্য বা অন্তর্নিহিত "
    "কোনো ধরনের ওয়ারেন্টি ছাড়াই সরবরাহ করা হয়েছে। নিজের ঝুঁকিতে "
    "ব্যবহার করুন। এই সফটওয়্যার ব্যবহারের ফলে সৃষ্ট কোনো ক্ষতির জন্য "
    "লেখক দায়ী থাকবেন না।",
    /* 31 Throttle */ "থ্রটলিং",
    /* 32 Total */ "মোট",
    /* 33 Vertical */ "উল্লম্ব",
};

inline constexpr const char* VALUES_ca[] = {
    /* 0 %d Cores */ "%d nuclis",
    /* 1 %d Cores / %d Threads */ "%d nuclis / %d fils",
    /* 2 Apply */ "Aplica",
    /* 3 Automatic */ "Automàtic",
    /* 4 Background */ "Fons",
    /* 5 Balanced */ "Equilibrat",
    /* 6 Balanced-H */ "Equilibrat (H)",
    /* 7 Balanced-L */ "Equilibrat (L)",
    /* 8 Cluster %d */ "Clúster %d",
    /* 9 Colors */ "Colors",
    /* 10 Columns */ "Columnes",
    /* 11 Core %d */ "Nucli %d",
    /* 12 Dark */ "Fosc",
    /* 13 Developed by */ "Desenvolupat per",
    /* 14 Disclaimer */ "Exempció de responsabilitat",
    /* 15 Efficiency */ "Eficiència",
    /* 16 Gear */ "Engranatge",
    /* 17 Horizontal */ "Horitzontal",
    /* 18 Language */ "Llengua",
    /* 19 Launch at Login */ "Inicia en iniciar la sessió",
    /* 20 Light */ "Clar",
    /* 21 Orientation */ "Orientació",
    /* 22 Panels */ "Panells",
    /* 23 Performance */ "Rendiment",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Restableix els colors",
    /* 26 Settings */ "Configuració",
    /* 27 Super */ "Súper",
    /* 28 Text */ "Text",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Aquest programari es proporciona «tal com és», sense cap mena de "
    "garantia, ni expressa ni implícita. L'ús és sota la vostra "
    "responsabilitat. L'autor no serà responsable de cap dany derivat "
    "de l'ús d'aquest programari.",
    /* 31 Throttle */ "Limitació",
    /* 32 Total */ "Total",
    /* 33 Vertical */ "Vertical",
};

inline constexpr const char* VALUES_cs[] = {
    /* 0 %d Cores */ "Jádra: %d",
    /* 1 %d Cores / %d Threads */ "Jádra: %d / Vlákna: %d",
    /* 2 Apply */ "Použít",
    /* 3 Automatic */ "Automaticky",
    /* 4 Background */ "Pozadí",
    /* 5 Balanced */ "Vyvážené",
    /* 6 Balanced-H */ "Vyvážené (H)",
    /* 7 Balanced-L */ "Vyvážené (L)",
    /* 8 Cluster %d */ "Klastr %d",
    /* 9 Colors */ "Barvy",
    /* 10 Columns */ "Sloupce",
    /* 11 Core %d */ "Jádro %d",
    /* 12 Dark */ "Tmavý",
    /* 13 Developed by */ "Vyvinul",
    /* 14 Disclaimer */ "Vyloučení odpovědnosti",
    /* 15 Efficiency */ "Efektivita",
    /* 16 Gear */ "Ozubené kolo",
    /* 17 Horizontal */ "Vodorovně",
    /* 18 Language */ "Jazyk",
    /* 19 Launch at Login */ "Spustit po přihlášení",
    /* 20 Light */ "Světlý",
    /* 21 Orientation */ "Orientace",
    /* 22 Panels */ "Panely",
    /* 23 Performance */ "Výkon",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Obnovit barvy",
    /* 26 Settings */ "Nastavení",
    /* 27 Super */ "Super",
    /* 28 Text */ "Text",
    /* 29 Theme */ "Motiv",
    /* 30 disclaimer */
    "Tento software je poskytován „tak, jak je“, bez jakékoli záruky, "
    "výslovné či předpokládané. Používáte jej na vlastní nebezpečí. "
    "Autor nenese odpovědnost za žádné škody vzniklé používáním "
    "tohoto softwaru.",
    /* 31 Throttle */ "Škrcení",
    /* 32 Total */ "Celkem",
    /* 33 Vertical */ "Svisle",
};

inline constexpr const char* VALUES_da[] = {
    /* 0 %d Cores */ "%d kerner",
    /* 1 %d Cores / %d Threads */ "%d kerner / %d tråde",
    /* 2 Apply */ "Anvend",
    /* 3 Automatic */ "Automatisk",
    /* 4 Background */ "Baggrund",
    /* 5 Balanced */ "Balanceret",
    /* 6 Balanced-H */ "Balanceret (H)",
    /* 7 Balanced-L */ "Balanceret (L)",
    /* 8 Cluster %d */ "Klynge %d",
    /* 9 Colors */ "Farver",
    /* 10 Columns */ "Kolonner",
    /* 11 Core %d */ "Kerne %d",
    /* 12 Dark */ "Mørk",
    /* 13 Developed by */ "Udviklet af",
    /* 14 Disclaimer */ "Ansvarsfraskrivelse",
    /* 15 Efficiency */ "Effektivitet",
    /* 16 Gear */ "Tandhjul",
    /* 17 Horizontal */ "Vandret",
    /* 18 Language */ "Sprog",
    /* 19 Launch at Login */ "Start ved login",
    /* 20 Light */ "Lys",
    /* 21 Orientation */ "Retning",
    /* 22 Panels */ "Paneler",
    /* 23 Performance */ "Ydeevne",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Nulstil farver",
    /* 26 Settings */ "Indstillinger",
    /* 27 Super */ "Super",
    /* 28 Text */ "Tekst",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Denne software leveres »som den er« uden nogen form for garanti, "
    "hverken udtrykkelig eller underforstået. Brug sker på eget "
    "ansvar. Forfatteren kan ikke holdes ansvarlig for skader, der "
    "opstår som følge af brugen af denne software.",
    /* 31 Throttle */ "Neddrosling",
    /* 32 Total */ "I alt",
    /* 33 Vertical */ "Lodret",
};

inline constexpr const char* VALUES_de[] = {
    /* 0 %d Cores */ "%d Kerne",
    /* 1 %d Cores / %d Threads */ "%d Kerne / %d Threads",
    /* 2 Apply */ "Anwenden",
    /* 3 Automatic */ "Automatisch",
    /* 4 Background */ "Hintergrund",
    /* 5 Balanced */ "Ausgewogen",
    /* 6 Balanced-H */ "Ausgewogen (H)",
    /* 7 Balanced-L */ "Ausgewogen (L)",
    /* 8 Cluster %d */ "Cluster %d",
    /* 9 Colors */ "Farben",
    /* 10 Columns */ "Spalten",
    /* 11 Core %d */ "Kern %d",
    /* 12 Dark */ "Dunkel",
    /* 13 Developed by */ "Entwickelt von",
    /* 14 Disclaimer */ "Haftungsausschluss",
    /* 15 Efficiency */ "Effizienz",
    /* 16 Gear */ "Zahnrad",
    /* 17 Horizontal */ "Horizontal",
    /* 18 Language */ "Sprache",
    /* 19 Launch at Login */ "Beim Anmelden starten",
    /* 20 Light */ "Hell",
    /* 21 Orientation */ "Ausrichtung",
    /* 22 Panels */ "Kästen",
    /* 23 Performance */ "Leistung",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Farben zurücksetzen",
    /* 26 Settings */ "Einstellungen",
    /* 27 Super */ "Super",
    /* 28 Text */ "Text",
    /* 29 Theme */ "Erscheinungsbild",
    /* 30 disclaimer */
    "Diese Software wird ohne jegliche Gewährleistung bereitgestellt, "
    "weder ausdrücklich noch stillschweigend. Die Nutzung erfolgt auf "
    "eigene Gefahr. Der Autor übernimmt keine Haftung für Schäden, "
    "die aus der Nutzung dieser Software entstehen.",
    /* 31 Throttle */ "Drosselung",
    /* 32 Total */ "Gesamt",
    /* 33 Vertical */ "Vertikal",
};

inline constexpr const char* VALUES_el[] = {
    /* 0 %d Cores */ "%d πυρήνες",
    /* 1 %d Cores / %d Threads */ "%d πυρήνες / %d νήματα",
    /* 2 Apply */ "Εφαρμογή",
    /* 3 Automatic */ "Αυτόματο",
    /* 4 Background */ "Φόντο",
    /* 5 Balanced */ "Ισορροπημένοι",
    /* 6 Balanced-H */ "Ισορροπημένοι (H)",
    /* 7 Balanced-L */ "Ισορροπημένοι (L)",
    /* 8 Cluster %d */ "Σύμπλεγμα %d",
    /* 9 Colors */ "Χρώματα",
    /* 10 Columns */ "Στήλες",
    /* 11 Core %d */ "Πυρήνας %d",
    /* 12 Dark */ "Σκοτεινό",
    /* 13 Developed by */ "Αναπτύχθηκε από",
    /* 14 Disclaimer */ "Αποποίηση ευθύνης",
    /* 15 Efficiency */ "Αποδοτικότητα",
    /* 16 Gear */ "Γρανάζι",
    /* 17 Horizontal */ "Οριζόντια",
    /* 18 Language */ "Γλώσσα",
    /* 19 Launch at Login */ "Εκκίνηση κατά τη σύνδεση",
    /* 20 Light */ "Φωτεινό",
    /* 21 Orientation */ "Προσανατολισμός",
    /* 22 Panels */ "Πάνελ",
    /* 23 Performance */ "Επιδόσεις",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Επαναφορά χρωμάτων",
    /* 26 Settings */ "Ρυθμίσεις",
    /* 27 Super */ "Σούπερ",
    /* 28 Text */ "Κείμενο",
    /* 29 Theme */ "Θέμα",
    /* 30 disclaimer */
    "Αυτό το λογισμικό παρέχεται «ως έχει», χωρίς καμία εγγύηση "
    "οποιουδήποτε είδους, ρητή ή σιωπηρή. Η χρήση γίνεται με δική σας "
    "ευθύνη. Ο δημιουργός δεν φέρει καμία ευθύνη για οποιαδήποτε "
    "ζημία προκύψει από τη χρήση αυτού του λογισμικού.",
    /* 31 Throttle */ "Περιορισμός",
    /* 32 Total */ "Σύνολο",
    /* 33 Vertical */ "Κάθετα",
};

inline constexpr const char* VALUES_en[] = {
    /* 0 %d Cores */ "%d Cores",
    /* 1 %d Cores / %d Threads */ "%d Cores / %d Threads",
    /* 2 Apply */ "Apply",
    /* 3 Automatic */ "Automatic",
    /* 4 Background */ "Background",
    /* 5 Balanced */ "Balanced",
    /* 6 Balanced-H */ "Balanced (H)",
    /* 7 Balanced-L */ "Balanced (L)",
    /* 8 Cluster %d */ "Cluster %d",
    /* 9 Colors */ "Colors",
    /* 10 Columns */ "Columns",
    /* 11 Core %d */ "Core %d",
    /* 12 Dark */ "Dark",
    /* 13 Developed by */ "Developed by",
    /* 14 Disclaimer */ "Disclaimer",
    /* 15 Efficiency */ "Efficiency",
    /* 16 Gear */ "Gear",
    /* 17 Horizontal */ "Horizontal",
    /* 18 Language */ "Language",
    /* 19 Launch at Login */ "Launch at Login",
    /* 20 Light */ "Light",
    /* 21 Orientation */ "Orientation",
    /* 22 Panels */ "Panels",
    /* 23 Performance */ "Performance",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Reset colors",
    /* 26 Settings */ "Settings",
    /* 27 Super */ "Super",
    /* 28 Text */ "Text",
    /* 29 Theme */ "Theme",
    /* 30 disclaimer */
    "This software is provided \"as is\", without warranty of any "
    "kind, express or implied. Use at your own risk. The author shall "
    "not be liable for any damages arising from the use of this "
    "software.",
    /* 31 Throttle */ "Throttle",
    /* 32 Total */ "Total",
    /* 33 Vertical */ "Vertical",
};

inline constexpr const char* VALUES_es[] = {
    /* 0 %d Cores */ "%d núcleos",
    /* 1 %d Cores / %d Threads */ "%d núcleos / %d hilos",
    /* 2 Apply */ "Aplicar",
    /* 3 Automatic */ "Automático",
    /* 4 Background */ "Fondo",
    /* 5 Balanced */ "Equilibrado",
    /* 6 Balanced-H */ "Equilibrado (H)",
    /* 7 Balanced-L */ "Equilibrado (L)",
    /* 8 Cluster %d */ "Clúster %d",
    /* 9 Colors */ "Colores",
    /* 10 Columns */ "Columnas",
    /* 11 Core %d */ "Núcleo %d",
    /* 12 Dark */ "Oscuro",
    /* 13 Developed by */ "Desarrollado por",
    /* 14 Disclaimer */ "Descargo de responsabilidad",
    /* 15 Efficiency */ "Eficiencia",
    /* 16 Gear */ "Engranaje",
    /* 17 Horizontal */ "Horizontal",
    /* 18 Language */ "Idioma",
    /* 19 Launch at Login */ "Abrir al iniciar sesión",
    /* 20 Light */ "Claro",
    /* 21 Orientation */ "Orientación",
    /* 22 Panels */ "Paneles",
    /* 23 Performance */ "Rendimiento",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Restablecer colores",
    /* 26 Settings */ "Configuración",
    /* 27 Super */ "Súper",
    /* 28 Text */ "Texto",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Este software se proporciona «tal cual», sin garantía de ningún "
    "tipo, ni expresa ni implícita. Úselo bajo su propia "
    "responsabilidad. El autor no será responsable de ningún daño "
    "derivado del uso de este software.",
    /* 31 Throttle */ "Limitación",
    /* 32 Total */ "Total",
    /* 33 Vertical */ "Vertical",
};

inline constexpr const char* VALUES_fa[] = {
    /* 0 %d Cores */ "%d هسته",
    /* 1 %d Cores / %d Threads */ "%d هسته / %d رشته",
    /* 2 Apply */ "اعمال",
    /* 3 Automatic */ "خودکار",
    /* 4 Background */ "پس\u200cزمینه",
    /* 5 Balanced */ "متعادل",
    /* 6 Balanced-H */ "متعادل (H)",
    /* 7 Balanced-L */ "متعادل (L)",
    /* 8 Cluster %d */ "خوشه %d",
    /* 9 Colors */ "رنگ\u200cها",
    /* 10 Columns */ "ستون\u200cها",
    /* 11 Core %d */ "هسته %d",
    /* 12 Dark */ "تیره",
    /* 13 Developed by */ "توسعه\u200cیافته توسط",
    /* 14 Disclaimer */ "سلب مسئولیت",
    /* 15 Efficiency */ "کم\u200cمصرف",
    /* 16 Gear */ "چرخ\u200cدنده",
    /* 17 Horizontal */ "افقی",
    /* 18 Language */ "زبان",
    /* 19 Launch at Login */ "اجرا هنگام ورود",
    /* 20 Light */ "روشن",
    /* 21 Orientation */ "جهت",
    /* 22 Panels */ "پنل\u200cها",
    /* 23 Performance */ "پرقدرت",
    /* 24 RAM */ "رم",
    /* 25 Reset colors */ "بازنشانی رنگ\u200cها",
    /* 26 Settings */ "تنظیمات",
    /* 27 Super */ "سوپر",
    /* 28 Text */ "متن",
    /* 29 Theme */ "پوسته",
    /* 30 disclaimer */
    "این نرم\u200cافزار «همان\u200cگونه که هست» و بدون هیچ\u200cگونه "
    "ضمانتی، اعم از صریح یا ضمنی، ارائه می\u200cشود. مسئولیت استفاده "
    "از آن بر عهدهٔ خودتان است. نویسنده در قبال هیچ خسارتی که از "
    "استفادهٔ این نرم\u200cافزار ناشی شود مسئولیتی ندارد.",
    /* 31 Throttle */ "کاهش فرکانس",
    /* 32 Total */ "مجموع",
    /* 33 Vertical */ "عمودی",
};

inline constexpr const char* VALUES_fi[] = {
    /* 0 %d Cores */ "%d ydintä",
    /* 1 %d Cores / %d Threads */ "%d ydintä / %d säiettä",
    /* 2 Apply */ "Käytä",
    /* 3 Automatic */ "Automaattinen",
    /* 4 Background */ "Tausta",
    /* 5 Balanced */ "Tasapainoinen",
    /* 6 Balanced-H */ "Tasapainoinen (H)",
    /* 7 Balanced-L */ "Tasapainoinen (L)",
    /* 8 Cluster %d */ "Klusteri %d",
    /* 9 Colors */ "Värit",
    /* 10 Columns */ "Sarakkeet",
    /* 11 Core %d */ "Ydin %d",
    /* 12 Dark */ "Tumma",
    /* 13 Developed by */ "Kehittäjä",
    /* 14 Disclaimer */ "Vastuuvapauslauseke",
    /* 15 Efficiency */ "Tehokkuus",
    /* 16 Gear */ "Ratas",
    /* 17 Horizontal */ "Vaaka",
    /* 18 Language */ "Kieli",
    /* 19 Launch at Login */ "Käynnistä kirjautuessa",
    /* 20 Light */ "Vaalea",
    /* 21 Orientation */ "Suunta",
    /* 22 Panels */ "Paneelit",
    /* 23 Performance */ "Suorituskyky",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Palauta värit",
    /* 26 Settings */ "Asetukset",
    /* 27 Super */ "Super",
    /* 28 Text */ "Teksti",
    /* 29 Theme */ "Teema",
    /* 30 disclaimer */
    "Tämä ohjelmisto toimitetaan ”sellaisenaan” ilman minkäänlaista "
    "nimenomaista tai oletettua takuuta. Käyttö tapahtuu omalla "
    "vastuulla. Tekijä ei ole vastuussa mistään vahingoista, jotka "
    "aiheutuvat tämän ohjelmiston käytöstä.",
    /* 31 Throttle */ "Kuristus",
    /* 32 Total */ "Yhteensä",
    /* 33 Vertical */ "Pysty",
};

inline constexpr const char* VALUES_fr[] = {
    /* 0 %d Cores */ "%d cœurs",
    /* 1 %d Cores / %d Threads */ "%d cœurs / %d threads",
    /* 2 Apply */ "Appliquer",
    /* 3 Automatic */ "Automatique",
    /* 4 Background */ "Arrière-plan",
    /* 5 Balanced */ "Équilibré",
    /* 6 Balanced-H */ "Équilibré (H)",
    /* 7 Balanced-L */ "Équilibré (L)",
    /* 8 Cluster %d */ "Cluster %d",
    /* 9 Colors */ "Couleurs",
    /* 10 Columns */ "Colonnes",
    /* 11 Core %d */ "Cœur %d",
    /* 12 Dark */ "Sombre",
    /* 13 Developed by */ "Développé par",
    /* 14 Disclaimer */ "Avertissement",
    /* 15 Efficiency */ "Efficacité",
    /* 16 Gear */ "Roue dentée",
    /* 17 Horizontal */ "Horizontale",
    /* 18 Language */ "Langue",
    /* 19 Launch at Login */ "Lancer à la connexion",
    /* 20 Light */ "Clair",
    /* 21 Orientation */ "Orientation",
    /* 22 Panels */ "Panneaux",
    /* 23 Performance */ "Performance",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Réinitialiser les couleurs",
    /* 26 Settings */ "Paramètres",
    /* 27 Super */ "Super",
    /* 28 Text */ "Texte",
    /* 29 Theme */ "Thème",
    /* 30 disclaimer */
    "Ce logiciel est fourni «\u00a0tel quel\u00a0», sans garantie "
    "d'aucune sorte, expresse ou implicite. Vous l'utilisez à vos "
    "propres risques. L'auteur ne saurait être tenu responsable des "
    "dommages résultant de l'utilisation de ce logiciel.",
    /* 31 Throttle */ "Bridage",
    /* 32 Total */ "Total",
    /* 33 Vertical */ "Verticale",
};

inline constexpr const char* VALUES_he[] = {
    /* 0 %d Cores */ "%d ליבות",
    /* 1 %d Cores / %d Threads */ "%d ליבות / %d תהליכונים",
    /* 2 Apply */ "החלה",
    /* 3 Automatic */ "אוטומטי",
    /* 4 Background */ "רקע",
    /* 5 Balanced */ "מאוזן",
    /* 6 Balanced-H */ "מאוזן (H)",
    /* 7 Balanced-L */ "מאוזן (L)",
    /* 8 Cluster %d */ "אשכול %d",
    /* 9 Colors */ "צבעים",
    /* 10 Columns */ "עמודות",
    /* 11 Core %d */ "ליבה %d",
    /* 12 Dark */ "כהה",
    /* 13 Developed by */ "פותח על ידי",
    /* 14 Disclaimer */ "כתב ויתור",
    /* 15 Efficiency */ "יעילות",
    /* 16 Gear */ "גלגל שיניים",
    /* 17 Horizontal */ "אופקי",
    /* 18 Language */ "שפה",
    /* 19 Launch at Login */ "הפעלה בכניסה",
    /* 20 Light */ "בהיר",
    /* 21 Orientation */ "כיוון",
    /* 22 Panels */ "לוחות",
    /* 23 Performance */ "ביצועים",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "איפוס צבעים",
    /* 26 Settings */ "הגדרות",
    /* 27 Super */ "סופר",
    /* 28 Text */ "טקסט",
    /* 29 Theme */ "ערכת נושא",
    /* 30 disclaimer */
    "תוכנה זו מסופקת \"כמות שהיא\", ללא אחריות מכל סוג שהוא, מפורשת "
    "או משתמעת. השימוש בה על אחריותך בלבד. המחבר לא יישא באחריות לכל "
    "נזק הנובע מהשימוש בתוכנה זו.",
    /* 31 Throttle */ "האטה",
    /* 32 Total */ "סה״כ",
    /* 33 Vertical */ "אנכי",
};

inline constexpr const char* VALUES_hi[] = {
    /* 0 %d Cores */ "%d कोर",
    /* 1 %d Cores / %d Threads */ "%d कोर / %d थ्रेड",
    /* 2 Apply */ "लागू करें",
    /* 3 Automatic */ "स्वचालित",
    /* 4 Background */ "पृष्ठभूमि",
    /* 5 Balanced */ "संतुलित",
    /* 6 Balanced-H */ "संतुलित (H)",
    /* 7 Balanced-L */ "संतुलित (L)",
    /* 8 Cluster %d */ "क्लस्टर %d",
    /* 9 Colors */ "रंग",
    /* 10 Columns */ "कॉलम",
    /* 11 Core %d */ "कोर %d",
    /* 12 Dark */ "गहरा",
    /* 13 Developed by */ "डेवलपर",
    /* 14 Disclaimer */ "अस्वीकरण",
    /* 15 Efficiency */ "दक्षता",
    /* 16 Gear */ "गियर",
    /* 17 Horizontal */ "क्षैतिज",
    /* 18 Language */ "भाषा",
    /* 19 Launch at Login */ "लॉगिन पर शुरू करें",
    /* 20 Light */ "हल्का",
    /* 21 Orientation */ "अभिविन्यास",
    /* 22 Panels */ "पैनल",
    /* 23 Performance */ "प्रदर्शन",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "रंग रीसेट करें",
    /* 26 Settings */ "सेटिंग्स",
    /* 27 Super */ "सुपर",
    /* 28 Text */ "टेक्स्ट",
    /* 29 Theme */ "थीम",
    /* 30 disclaimer */
    "यह सॉफ़्टवेयर \"जैसा है\" के आधार पर, किसी भी प्रकार की स्पष्ट "
    "या निहित वारंटी के बिना प्रदान किया जाता है। इसका उपयोग अपने "
    "जोखिम पर करें। इस सॉफ़्टवेयर के उपयोग से होने वाली किसी भी क्षति "
    "के लिए लेखक उत्तरदायी नहीं होगा।",
    /* 31 Throttle */ "थ्रॉटलिंग",
    /* 32 Total */ "कुल",
    /* 33 Vertical */ "लंबवत",
};

inline constexpr const char* VALUES_hr[] = {
    /* 0 %d Cores */ "Jezgre: %d",
    /* 1 %d Cores / %d Threads */ "Jezgre: %d / Niti: %d",
    /* 2 Apply */ "Primijeni",
    /* 3 Automatic */ "Automatski",
    /* 4 Background */ "Pozadina",
    /* 5 Balanced */ "Uravnotežene",
    /* 6 Balanced-H */ "Uravnotežene (H)",
    /* 7 Balanced-L */ "Uravnotežene (L)",
    /* 8 Cluster %d */ "Skupina %d",
    /* 9 Colors */ "Boje",
    /* 10 Columns */ "Stupci",
    /* 11 Core %d */ "Jezgra %d",
    /* 12 Dark */ "Tamna",
    /* 13 Developed by */ "Razvio",
    /* 14 Disclaimer */ "Odricanje od odgovornosti",
    /* 15 Efficiency */ "Učinkovitost",
    /* 16 Gear */ "Zupčanik",
    /* 17 Horizontal */ "Vodoravno",
    /* 18 Language */ "Jezik",
    /* 19 Launch at Login */ "Pokreni pri prijavi",
    /* 20 Light */ "Svijetla",
    /* 21 Orientation */ "Orijentacija",
    /* 22 Panels */ "Paneli",
    /* 23 Performance */ "Performanse",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Vrati zadane boje",
    /* 26 Settings */ "Postavke",
    /* 27 Super */ "Super",
    /* 28 Text */ "Tekst",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Ovaj se softver pruža „kakav jest”, bez ikakvog jamstva, "
    "izričitog ili prešutnog. Koristite ga na vlastitu odgovornost. "
    "Autor nije odgovoran ni za kakvu štetu nastalu korištenjem ovog "
    "softvera.",
    /* 31 Throttle */ "Usporavanje",
    /* 32 Total */ "Ukupno",
    /* 33 Vertical */ "Okomito",
};

inline constexpr const char* VALUES_hu[] = {
    /* 0 %d Cores */ "%d mag",
    /* 1 %d Cores / %d Threads */ "%d mag / %d szál",
    /* 2 Apply */ "Alkalmaz",
    /* 3 Automatic */ "Automatikus",
    /* 4 Background */ "Háttér",
    /* 5 Balanced */ "Kiegyensúlyozott",
    /* 6 Balanced-H */ "Kiegyensúlyozott (H)",
    /* 7 Balanced-L */ "Kiegyensúlyozott (L)",
    /* 8 Cluster %d */ "%d. fürt",
    /* 9 Colors */ "Színek",
    /* 10 Columns */ "Oszlopok",
    /* 11 Core %d */ "%d. mag",
    /* 12 Dark */ "Sötét",
    /* 13 Developed by */ "Fejlesztő",
    /* 14 Disclaimer */ "Felelősségkizárás",
    /* 15 Efficiency */ "Hatékonyság",
    /* 16 Gear */ "Fogaskerék",
    /* 17 Horizontal */ "Vízszintes",
    /* 18 Language */ "Nyelv",
    /* 19 Launch at Login */ "Indítás bejelentkezéskor",
    /* 20 Light */ "Világos",
    /* 21 Orientation */ "Tájolás",
    /* 22 Panels */ "Panelek",
    /* 23 Performance */ "Teljesítmény",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Színek visszaállítása",
    /* 26 Settings */ "Beállítások",
    /* 27 Super */ "Szuper",
    /* 28 Text */ "Szöveg",
    /* 29 Theme */ "Téma",
    /* 30 disclaimer */
    "Ez a szoftver „ahogy van” alapon, mindenféle kifejezett vagy "
    "hallgatólagos garancia nélkül érhető el. A használat saját "
    "felelősségre történik. A szerző nem vállal felelősséget a "
    "szoftver használatából eredő semmilyen kárért.",
    /* 31 Throttle */ "Fojtás",
    /* 32 Total */ "Összesen",
    /* 33 Vertical */ "Függőleges",
};

inline constexpr const char* VALUES_id[] = {
    /* 0 %d Cores */ "%d Inti",
    /* 1 %d Cores / %d Threads */ "%d Inti / %d Utas",
    /* 2 Apply */ "Terapkan",
    /* 3 Automatic */ "Otomatis",
    /* 4 Background */ "Latar Belakang",
    /* 5 Balanced */ "Seimbang",
    /* 6 Balanced-H */ "Seimbang (H)",
    /* 7 Balanced-L */ "Seimbang (L)",
    /* 8 Cluster %d */ "Klaster %d",
    /* 9 Colors */ "Warna",
    /* 10 Columns */ "Kolom",
    /* 11 Core %d */ "Inti %d",
    /* 12 Dark */ "Gelap",
    /* 13 Developed by */ "Dikembangkan oleh",
    /* 14 Disclaimer */ "Penafian",
    /* 15 Efficiency */ "Efisiensi",
    /* 16 Gear */ "Roda Gigi",
    /* 17 Horizontal */ "Horizontal",
    /* 18 Language */ "Bahasa",
    /* 19 Launch at Login */ "Jalankan saat Masuk",
    /* 20 Light */ "Terang",
    /* 21 Orientation */ "Orientasi",
    /* 22 Panels */ "Panel",
    /* 23 Performance */ "Kinerja",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Atur Ulang Warna",
    /* 26 Settings */ "Pengaturan",
    /* 27 Super */ "Super",
    /* 28 Text */ "Teks",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Perangkat lunak ini disediakan \"sebagaimana adanya\", tanpa "
    "jaminan apa pun, baik tersurat maupun tersirat. Gunakan dengan "
    "risiko Anda sendiri. Penulis tidak bertanggung jawab atas "
    "kerusakan apa pun yang timbul akibat penggunaan perangkat lunak "
    "ini.",
    /* 31 Throttle */ "Pelambatan",
    /* 32 Total */ "Total",
    /* 33 Vertical */ "Vertikal",
};

inline constexpr const char* VALUES_it[] = {
    /* 0 %d Cores */ "%d core",
    /* 1 %d Cores / %d Threads */ "%d core / %d thread",
    /* 2 Apply */ "Applica",
    /* 3 Automatic */ "Automatico",
    /* 4 Background */ "Sfondo",
    /* 5 Balanced */ "Bilanciato",
    /* 6 Balanced-H */ "Bilanciato (H)",
    /* 7 Balanced-L */ "Bilanciato (L)",
    /* 8 Cluster %d */ "Cluster %d",
    /* 9 Colors */ "Colori",
    /* 10 Columns */ "Colonne",
    /* 11 Core %d */ "Core %d",
    /* 12 Dark */ "Scuro",
    /* 13 Developed by */ "Sviluppato da",
    /* 14 Disclaimer */ "Esclusione di responsabilità",
    /* 15 Efficiency */ "Efficienza",
    /* 16 Gear */ "Ingranaggio",
    /* 17 Horizontal */ "Orizzontale",
    /* 18 Language */ "Lingua",
    /* 19 Launch at Login */ "Avvia all'accesso",
    /* 20 Light */ "Chiaro",
    /* 21 Orientation */ "Orientamento",
    /* 22 Panels */ "Pannelli",
    /* 23 Performance */ "Prestazioni",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Ripristina colori",
    /* 26 Settings */ "Impostazioni",
    /* 27 Super */ "Super",
    /* 28 Text */ "Testo",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Questo software è fornito «così com'è», senza garanzie di alcun "
    "tipo, esplicite o implicite. L'uso è a proprio rischio. L'autore "
    "non sarà responsabile di alcun danno derivante dall'uso di "
    "questo software.",
    /* 31 Throttle */ "Limitazione",
    /* 32 Total */ "Totale",
    /* 33 Vertical */ "Verticale",
};

inline constexpr const char* VALUES_ja[] = {
    /* 0 %d Cores */ "%d コア",
    /* 1 %d Cores / %d Threads */ "%d コア / %d スレッド",
    /* 2 Apply */ "適用",
    /* 3 Automatic */ "自動",
    /* 4 Background */ "背景",
    /* 5 Balanced */ "バランス",
    /* 6 Balanced-H */ "バランス (H)",
    /* 7 Balanced-L */ "バランス (L)",
    /* 8 Cluster %d */ "クラスター %d",
    /* 9 Colors */ "色",
    /* 10 Columns */ "列数",
    /* 11 Core %d */ "コア %d",
    /* 12 Dark */ "ダーク",
    /* 13 Developed by */ "開発者",
    /* 14 Disclaimer */ "免責事項",
    /* 15 Efficiency */ "高効率",
    /* 16 Gear */ "歯車",
    /* 17 Horizontal */ "横",
    /* 18 Language */ "言語",
    /* 19 Launch at Login */ "ログイン時に起動",
    /* 20 Light */ "ライト",
    /* 21 Orientation */ "向き",
    /* 22 Panels */ "パネル",
    /* 23 Performance */ "高性能",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "色をリセット",
    /* 26 Settings */ "設定",
    /* 27 Super */ "スーパー",
    /* 28 Text */ "テキスト",
    /* 29 Theme */ "テーマ",
    /* 30 disclaimer */
    "本ソフトウェアは「現状のまま」提供され、明示または黙示を問わず、いかなる保証もありません。ご利"
    "用は自己責任でお願いします。作者は本ソフトウェアの使用によって生じたいかなる損害についても責任"
    "を負いません。",
    /* 31 Throttle */ "スロットリング",
    /* 32 Total */ "合計",
    /* 33 Vertical */ "縦",
};

inline constexpr const char* VALUES_ko[] = {
    /* 0 %d Cores */ "%d코어",
    /* 1 %d Cores / %d Threads */ "%d코어 / %d스레드",
    /* 2 Apply */ "적용",
    /* 3 Automatic */ "자동",
    /* 4 Background */ "배경",
    /* 5 Balanced */ "균형",
    /* 6 Balanced-H */ "균형 (H)",
    /* 7 Balanced-L */ "균형 (L)",
    /* 8 Cluster %d */ "클러스터 %d",
    /* 9 Colors */ "색상",
    /* 10 Columns */ "열",
    /* 11 Core %d */ "코어 %d",
    /* 12 Dark */ "어둡게",
    /* 13 Developed by */ "개발자",
    /* 14 Disclaimer */ "면책 조항",
    /* 15 Efficiency */ "효율",
    /* 16 Gear */ "톱니바퀴",
    /* 17 Horizontal */ "가로",
    /* 18 Language */ "언어",
    /* 19 Launch at Login */ "로그인 시 실행",
    /* 20 Light */ "밝게",
    /* 21 Orientation */ "방향",
    /* 22 Panels */ "패널",
    /* 23 Performance */ "성능",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "색상 초기화",
    /* 26 Settings */ "설정",
    /* 27 Super */ "슈퍼",
    /* 28 Text */ "텍스트",
    /* 29 Theme */ "테마",
    /* 30 disclaimer */
    "이 소프트웨어는 명시적이든 묵시적이든 어떠한 종류의 보증 없이 \"있는 그대로\" 제공됩니다. "
    "사용에 따른 위험은 "
    "사용자 본인에게 있습니다. 저작자는 이 소프트웨어의 사용으로 인해 발생하는 어떠한 손해에 "
    "대해서도 책임을 지지 "
    "않습니다.",
    /* 31 Throttle */ "스로틀링",
    /* 32 Total */ "전체",
    /* 33 Vertical */ "세로",
};

inline constexpr const char* VALUES_lt[] = {
    /* 0 %d Cores */ "Branduoliai: %d",
    /* 1 %d Cores / %d Threads */ "Branduoliai: %d / Gijos: %d",
    /* 2 Apply */ "Pritaikyti",
    /* 3 Automatic */ "Automatiškai",
    /* 4 Background */ "Fonas",
    /* 5 Balanced */ "Subalansuotas",
    /* 6 Balanced-H */ "Subalansuotas (H)",
    /* 7 Balanced-L */ "Subalansuotas (L)",
    /* 8 Cluster %d */ "Klasteris %d",
    /* 9 Colors */ "Spalvos",
    /* 10 Columns */ "Stulpeliai",
    /* 11 Core %d */ "Branduolys %d",
    /* 12 Dark */ "Tamsi",
    /* 13 Developed by */ "Sukūrė",
    /* 14 Disclaimer */ "Atsakomybės apribojimas",
    /* 15 Efficiency */ "Efektyvumas",
    /* 16 Gear */ "Krumpliaratis",
    /* 17 Horizontal */ "Horizontali",
    /* 18 Language */ "Kalba",
    /* 19 Launch at Login */ "Paleisti prisijungus",
    /* 20 Light */ "Šviesi",
    /* 21 Orientation */ "Orientacija",
    /* 22 Panels */ "Skydeliai",
    /* 23 Performance */ "Našumas",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Atkurti spalvas",
    /* 26 Settings */ "Nustatymai",
    /* 27 Super */ "Super",
    /* 28 Text */ "Tekstas",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Ši programinė įranga teikiama „tokia, kokia yra“, be jokių "
    "aiškiai išreikštų ar numanomų garantijų. Naudokite savo rizika. "
    "Autorius neatsako už jokią žalą, atsiradusią naudojant šią "
    "programinę įrangą.",
    /* 31 Throttle */ "Ribojimas",
    /* 32 Total */ "Iš viso",
    /* 33 Vertical */ "Vertikali",
};

inline constexpr const char* VALUES_lv[] = {
    /* 0 %d Cores */ "Kodoli: %d",
    /* 1 %d Cores / %d Threads */ "Kodoli: %d / Pavedieni: %d",
    /* 2 Apply */ "Pielietot",
    /* 3 Automatic */ "Automātiski",
    /* 4 Background */ "Fons",
    /* 5 Balanced */ "Līdzsvarots",
    /* 6 Balanced-H */ "Līdzsvarots (H)",
    /* 7 Balanced-L */ "Līdzsvarots (L)",
    /* 8 Cluster %d */ "Klasteris %d",
    /* 9 Colors */ "Krāsas",
    /* 10 Columns */ "Kolonnas",
    /* 11 Core %d */ "Kodols %d",
    /* 12 Dark */ "Tumšs",
    /* 13 Developed by */ "Izstrādāja",
    /* 14 Disclaimer */ "Atruna",
    /* 15 Efficiency */ "Efektivitāte",
    /* 16 Gear */ "Zobrats",
    /* 17 Horizontal */ "Horizontāli",
    /* 18 Language */ "Valoda",
    /* 19 Launch at Login */ "Palaist pēc pieteikšanās",
    /* 20 Light */ "Gaišs",
    /* 21 Orientation */ "Orientācija",
    /* 22 Panels */ "Paneļi",
    /* 23 Performance */ "Veiktspēja",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Atiestatīt krāsas",
    /* 26 Settings */ "Iestatījumi",
    /* 27 Super */ "Super",
    /* 28 Text */ "Teksts",
    /* 29 Theme */ "Motīvs",
    /* 30 disclaimer */
    "Šī programmatūra tiek nodrošināta “tāda, kāda tā ir”, bez "
    "jebkāda veida tiešām vai netiešām garantijām. Izmantojiet to uz "
    "savu risku. Autors nav atbildīgs par jebkādiem zaudējumiem, kas "
    "radušies, izmantojot šo programmatūru.",
    /* 31 Throttle */ "Ierobežošana",
    /* 32 Total */ "Kopā",
    /* 33 Vertical */ "Vertikāli",
};

inline constexpr const char* VALUES_ms[] = {
    /* 0 %d Cores */ "%d teras",
    /* 1 %d Cores / %d Threads */ "%d teras / %d bebenang",
    /* 2 Apply */ "Laksana",
    /* 3 Automatic */ "Automatik",
    /* 4 Background */ "Latar belakang",
    /* 5 Balanced */ "Seimbang",
    /* 6 Balanced-H */ "Seimbang (H)",
    /* 7 Balanced-L */ "Seimbang (L)",
    /* 8 Cluster %d */ "Kluster %d",
    /* 9 Colors */ "Warna",
    /* 10 Columns */ "Lajur",
    /* 11 Core %d */ "Teras %d",
    /* 12 Dark */ "Gelap",
    /* 13 Developed by */ "Dibangunkan oleh",
    /* 14 Disclaimer */ "Penafian",
    /* 15 Efficiency */ "Kecekapan",
    /* 16 Gear */ "Roda gigi",
    /* 17 Horizontal */ "Mendatar",
    /* 18 Language */ "Bahasa",
    /* 19 Launch at Login */ "Lancarkan semasa log masuk",
    /* 20 Light */ "Cerah",
    /* 21 Orientation */ "Orientasi",
    /* 22 Panels */ "Panel",
    /* 23 Performance */ "Prestasi",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Tetap semula warna",
    /* 26 Settings */ "Tetapan",
    /* 27 Super */ "Super",
    /* 28 Text */ "Teks",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Perisian ini disediakan \"sebagaimana adanya\", tanpa sebarang "
    "jaminan, sama ada tersurat atau tersirat. Gunakan atas risiko "
    "anda sendiri. Pengarang tidak bertanggungjawab atas sebarang "
    "kerosakan yang timbul daripada penggunaan perisian ini.",
    /* 31 Throttle */ "Pendikitan",
    /* 32 Total */ "Jumlah",
    /* 33 Vertical */ "Menegak",
};

inline constexpr const char* VALUES_nb[] = {
    /* 0 %d Cores */ "%d kjerner",
    /* 1 %d Cores / %d Threads */ "%d kjerner / %d tråder",
    /* 2 Apply */ "Bruk",
    /* 3 Automatic */ "Automatisk",
    /* 4 Background */ "Bakgrunn",
    /* 5 Balanced */ "Balansert",
    /* 6 Balanced-H */ "Balansert (H)",
    /* 7 Balanced-L */ "Balansert (L)",
    /* 8 Cluster %d */ "Klynge %d",
    /* 9 Colors */ "Farger",
    /* 10 Columns */ "Kolonner",
    /* 11 Core %d */ "Kjerne %d",
    /* 12 Dark */ "Mørk",
    /* 13 Developed by */ "Utviklet av",
    /* 14 Disclaimer */ "Ansvarsfraskrivelse",
    /* 15 Efficiency */ "Effektivitet",
    /* 16 Gear */ "Tannhjul",
    /* 17 Horizontal */ "Vannrett",
    /* 18 Language */ "Språk",
    /* 19 Launch at Login */ "Start ved innlogging",
    /* 20 Light */ "Lys",
    /* 21 Orientation */ "Retning",
    /* 22 Panels */ "Paneler",
    /* 23 Performance */ "Ytelse",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Tilbakestill farger",
    /* 26 Settings */ "Innstillinger",
    /* 27 Super */ "Super",
    /* 28 Text */ "Tekst",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Denne programvaren leveres «som den er», uten noen form for "
    "garanti, verken uttrykt eller underforstått. Bruk skjer på egen "
    "risiko. Forfatteren er ikke ansvarlig for skader som oppstår ved "
    "bruk av denne programvaren.",
    /* 31 Throttle */ "Struping",
    /* 32 Total */ "Totalt",
    /* 33 Vertical */ "Loddrett",
};

inline constexpr const char* VALUES_ne[] = {
    /* 0 %d Cores */ "%d कोर",
    /* 1 %d Cores / %d Threads */ "%d कोर / %d थ्रेड",
    /* 2 Apply */ "लागू गर्नुहोस्",
    /* 3 Automatic */ "स्वचालित",
    /* 4 Background */ "पृष्ठभूमि",
    /* 5 Balanced */ "सन्तुलित",
    /* 6 Balanced-H */ "सन्तुलित (H)",
    /* 7 Balanced-L */ "सन्तुलित (L)",
    /* 8 Cluster %d */ "क्लस्टर %d",
    /* 9 Colors */ "रङहरू",
    /* 10 Columns */ "स्तम्भहरू",
    /* 11 Core %d */ "कोर %d",
    /* 12 Dark */ "अँध्यारो",
    /* 13 Developed by */ "विकासकर्ता",
    /* 14 Disclaimer */ "अस्वीकरण",
    /* 15 Efficiency */ "दक्षता",
    /* 16 Gear */ "गियर",
    /* 17 Horizontal */ "तेर्सो",
    /* 18 Language */ "भाषा",
    /* 19 Launch at Login */ "लगइन गर्दा सुरु गर्नुहोस्",
    /* 20 Light */ "उज्यालो",
    /* 21 Orientation */ "अभिमुखीकरण",
    /* 22 Panels */ "प्यानलहरू",
    /* 23 Performance */ "कार्यसम्पादन",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "रङहरू रिसेट गर्नुहोस्",
    /* 26 Settings */ "सेटिङहरू",
    /* 27 Super */ "सुपर",
    /* 28 Text */ "पाठ",
    /* 29 Theme */ "थिम",
    /* 30 disclaimer */
    "यो सफ्टवेयर \"जस्तो छ त्यस्तै\" रूपमा, कुनै पनि प्रकारको व्यक्त "
    "वा निहित वारेन्टीबिना उपलब्ध गराइएको हो। आफ्नै जोखिममा प्रयोग "
    "गर्नुहोस्। यस सफ्टवेयरको प्रयोगबाट हुने कुनै पनि क्षतिका लागि "
    "लेखक उत्तरदायी हुने छैन।",
    /* 31 Throttle */ "थ्रोटलिङ",
    /* 32 Total */ "कुल",
    /* 33 Vertical */ "ठाडो",
};

inline constexpr const char* VALUES_nl[] = {
    /* 0 %d Cores */ "%d kernen",
    /* 1 %d Cores / %d Threads */ "%d kernen / %d threads",
    /* 2 Apply */ "Toepassen",
    /* 3 Automatic */ "Automatisch",
    /* 4 Background */ "Achtergrond",
    /* 5 Balanced */ "Gebalanceerd",
    /* 6 Balanced-H */ "Gebalanceerd (H)",
    /* 7 Balanced-L */ "Gebalanceerd (L)",
    /* 8 Cluster %d */ "Cluster %d",
    /* 9 Colors */ "Kleuren",
    /* 10 Columns */ "Kolommen",
    /* 11 Core %d */ "Kern %d",
    /* 12 Dark */ "Donker",
    /* 13 Developed by */ "Ontwikkeld door",
    /* 14 Disclaimer */ "Disclaimer",
    /* 15 Efficiency */ "Efficiëntie",
    /* 16 Gear */ "Tandwiel",
    /* 17 Horizontal */ "Horizontaal",
    /* 18 Language */ "Taal",
    /* 19 Launch at Login */ "Starten bij inloggen",
    /* 20 Light */ "Licht",
    /* 21 Orientation */ "Oriëntatie",
    /* 22 Panels */ "Panelen",
    /* 23 Performance */ "Prestaties",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Kleuren herstellen",
    /* 26 Settings */ "Instellingen",
    /* 27 Super */ "Super",
    /* 28 Text */ "Tekst",
    /* 29 Theme */ "Thema",
    /* 30 disclaimer */
    "Deze software wordt geleverd \"zoals deze is\", zonder enige "
    "vorm van garantie, expliciet of impliciet. Gebruik is op eigen "
    "risico. De auteur is niet aansprakelijk voor enige schade die "
    "voortvloeit uit het gebruik van deze software.",
    /* 31 Throttle */ "Throttling",
    /* 32 Total */ "Totaal",
    /* 33 Vertical */ "Verticaal",
};

inline constexpr const char* VALUES_pl[] = {
    /* 0 %d Cores */ "Rdzenie: %d",
    /* 1 %d Cores / %d Threads */ "Rdzenie: %d / Wątki: %d",
    /* 2 Apply */ "Zastosuj",
    /* 3 Automatic */ "Automatycznie",
    /* 4 Background */ "Tło",
    /* 5 Balanced */ "Zrównoważony",
    /* 6 Balanced-H */ "Zrównoważony (H)",
    /* 7 Balanced-L */ "Zrównoważony (L)",
    /* 8 Cluster %d */ "Klaster %d",
    /* 9 Colors */ "Kolory",
    /* 10 Columns */ "Kolumny",
    /* 11 Core %d */ "Rdzeń %d",
    /* 12 Dark */ "Ciemny",
    /* 13 Developed by */ "Stworzone przez",
    /* 14 Disclaimer */ "Wyłączenie odpowiedzialności",
    /* 15 Efficiency */ "Efektywność",
    /* 16 Gear */ "Koło zębate",
    /* 17 Horizontal */ "Pozioma",
    /* 18 Language */ "Język",
    /* 19 Launch at Login */ "Uruchamiaj po zalogowaniu",
    /* 20 Light */ "Jasny",
    /* 21 Orientation */ "Orientacja",
    /* 22 Panels */ "Panele",
    /* 23 Performance */ "Wydajność",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Resetuj kolory",
    /* 26 Settings */ "Ustawienia",
    /* 27 Super */ "Super",
    /* 28 Text */ "Tekst",
    /* 29 Theme */ "Motyw",
    /* 30 disclaimer */
    "To oprogramowanie jest dostarczane „w stanie, w jakim jest”, bez "
    "jakiejkolwiek gwarancji, wyraźnej ani dorozumianej. Korzystasz z "
    "niego na własne ryzyko. Autor nie ponosi odpowiedzialności za "
    "jakiekolwiek szkody wynikłe z korzystania z tego oprogramowania.",
    /* 31 Throttle */ "Dławienie",
    /* 32 Total */ "Łącznie",
    /* 33 Vertical */ "Pionowa",
};

inline constexpr const char* VALUES_pt[] = {
    /* 0 %d Cores */ "%d núcleos",
    /* 1 %d Cores / %d Threads */ "%d núcleos / %d threads",
    /* 2 Apply */ "Aplicar",
    /* 3 Automatic */ "Automático",
    /* 4 Background */ "Fundo",
    /* 5 Balanced */ "Equilibrado",
    /* 6 Balanced-H */ "Equilibrado (H)",
    /* 7 Balanced-L */ "Equilibrado (L)",
    /* 8 Cluster %d */ "Cluster %d",
    /* 9 Colors */ "Cores",
    /* 10 Columns */ "Colunas",
    /* 11 Core %d */ "Núcleo %d",
    /* 12 Dark */ "Escuro",
    /* 13 Developed by */ "Desenvolvido por",
    /* 14 Disclaimer */ "Isenção de responsabilidade",
    /* 15 Efficiency */ "Eficiência",
    /* 16 Gear */ "Engrenagem",
    /* 17 Horizontal */ "Horizontal",
    /* 18 Language */ "Idioma",
    /* 19 Launch at Login */ "Abrir ao iniciar sessão",
    /* 20 Light */ "Claro",
    /* 21 Orientation */ "Orientação",
    /* 22 Panels */ "Painéis",
    /* 23 Performance */ "Desempenho",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Redefinir cores",
    /* 26 Settings */ "Configurações",
    /* 27 Super */ "Super",
    /* 28 Text */ "Texto",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Este software é fornecido \"tal como está\", sem garantia de "
    "qualquer tipo, expressa ou implícita. Utilize-o por sua conta e "
    "risco. O autor não se responsabiliza por quaisquer danos "
    "decorrentes da utilização deste software.",
    /* 31 Throttle */ "Limitação",
    /* 32 Total */ "Total",
    /* 33 Vertical */ "Vertical",
};

inline constexpr const char* VALUES_ro[] = {
    /* 0 %d Cores */ "Nuclee: %d",
    /* 1 %d Cores / %d Threads */ "Nuclee: %d / Fire: %d",
    /* 2 Apply */ "Aplică",
    /* 3 Automatic */ "Automat",
    /* 4 Background */ "Fundal",
    /* 5 Balanced */ "Echilibrat",
    /* 6 Balanced-H */ "Echilibrat (H)",
    /* 7 Balanced-L */ "Echilibrat (L)",
    /* 8 Cluster %d */ "Cluster %d",
    /* 9 Colors */ "Culori",
    /* 10 Columns */ "Coloane",
    /* 11 Core %d */ "Nucleu %d",
    /* 12 Dark */ "Întunecat",
    /* 13 Developed by */ "Dezvoltat de",
    /* 14 Disclaimer */ "Declinarea responsabilității",
    /* 15 Efficiency */ "Eficiență",
    /* 16 Gear */ "Roată dințată",
    /* 17 Horizontal */ "Orizontal",
    /* 18 Language */ "Limbă",
    /* 19 Launch at Login */ "Pornește la autentificare",
    /* 20 Light */ "Luminos",
    /* 21 Orientation */ "Orientare",
    /* 22 Panels */ "Panouri",
    /* 23 Performance */ "Performanță",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Resetează culorile",
    /* 26 Settings */ "Setări",
    /* 27 Super */ "Super",
    /* 28 Text */ "Text",
    /* 29 Theme */ "Temă",
    /* 30 disclaimer */
    "Acest software este furnizat „ca atare”, fără garanții de niciun "
    "fel, exprese sau implicite. Utilizarea se face pe propriul risc. "
    "Autorul nu poate fi tras la răspundere pentru niciun fel de "
    "daune rezultate din utilizarea acestui software.",
    /* 31 Throttle */ "Limitare",
    /* 32 Total */ "Total",
    /* 33 Vertical */ "Vertical",
};

inline constexpr const char* VALUES_ru[] = {
    /* 0 %d Cores */ "Ядер: %d",
    /* 1 %d Cores / %d Threads */ "Ядер: %d / Потоков: %d",
    /* 2 Apply */ "Применить",
    /* 3 Automatic */ "Автоматически",
    /* 4 Background */ "Фон",
    /* 5 Balanced */ "Сбалансированный",
    /* 6 Balanced-H */ "Сбалансированный (H)",
    /* 7 Balanced-L */ "Сбалансированный (L)",
    /* 8 Cluster %d */ "Кластер %d",
    /* 9 Colors */ "Цвета",
    /* 10 Columns */ "Столбцы",
    /* 11 Core %d */ "Ядро %d",
    /* 12 Dark */ "Тёмная",
    /* 13 Developed by */ "Разработчик",
    /* 14 Disclaimer */ "Отказ от ответственности",
    /* 15 Efficiency */ "Эффективность",
    /* 16 Gear */ "Шестерёнка",
    /* 17 Horizontal */ "Горизонтальная",
    /* 18 Language */ "Язык",
    /* 19 Launch at Login */ "Запускать при входе в систему",
    /* 20 Light */ "Светлая",
    /* 21 Orientation */ "Ориентация",
    /* 22 Panels */ "Панели",
    /* 23 Performance */ "Производительность",
    /* 24 RAM */ "ОЗУ",
    /* 25 Reset colors */ "Сбросить цвета",
    /* 26 Settings */ "Настройки",
    /* 27 Super */ "Супер",
    /* 28 Text */ "Текст",
    /* 29 Theme */ "Тема",
    /* 30 disclaimer */
    "Данное программное обеспечение предоставляется «как есть», без "
    "каких-либо гарантий, явных или подразумеваемых. Используйте его "
    "на свой страх и риск. Автор не несёт ответственности за любой "
    "ущерб, возникший в результате использования этого программного "
    "обеспечения.",
    /* 31 Throttle */ "Троттлинг",
    /* 32 Total */ "Всего",
    /* 33 Vertical */ "Вертикальная",
};

inline constexpr const char* VALUES_sk[] = {
    /* 0 %d Cores */ "Jadrá: %d",
    /* 1 %d Cores / %d Threads */ "Jadrá: %d / Vlákna: %d",
    /* 2 Apply */ "Použiť",
    /* 3 Automatic */ "Automaticky",
    /* 4 Background */ "Pozadie",
    /* 5 Balanced */ "Vyvážený",
    /* 6 Balanced-H */ "Vyvážený (H)",
    /* 7 Balanced-L */ "Vyvážený (L)",
    /* 8 Cluster %d */ "Klaster %d",
    /* 9 Colors */ "Farby",
    /* 10 Columns */ "Stĺpce",
    /* 11 Core %d */ "Jadro %d",
    /* 12 Dark */ "Tmavý",
    /* 13 Developed by */ "Vyvinul",
    /* 14 Disclaimer */ "Zrieknutie sa zodpovednosti",
    /* 15 Efficiency */ "Efektívnosť",
    /* 16 Gear */ "Ozubené koleso",
    /* 17 Horizontal */ "Vodorovná",
    /* 18 Language */ "Jazyk",
    /* 19 Launch at Login */ "Spustiť po prihlásení",
    /* 20 Light */ "Svetlý",
    /* 21 Orientation */ "Orientácia",
    /* 22 Panels */ "Panely",
    /* 23 Performance */ "Výkon",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Obnoviť farby",
    /* 26 Settings */ "Nastavenia",
    /* 27 Super */ "Super",
    /* 28 Text */ "Text",
    /* 29 Theme */ "Motív",
    /* 30 disclaimer */
    "Tento softvér sa poskytuje „tak, ako je“, bez akejkoľvek záruky, "
    "výslovnej alebo predpokladanej. Používate ho na vlastné riziko. "
    "Autor nezodpovedá za žiadne škody vzniknuté v dôsledku "
    "používania tohto softvéru.",
    /* 31 Throttle */ "Škrtenie",
    /* 32 Total */ "Celkom",
    /* 33 Vertical */ "Zvislá",
};

inline constexpr const char* VALUES_sl[] = {
    /* 0 %d Cores */ "Jedra: %d",
    /* 1 %d Cores / %d Threads */ "Jedra: %d / Niti: %d",
    /* 2 Apply */ "Uveljavi",
    /* 3 Automatic */ "Samodejno",
    /* 4 Background */ "Ozadje",
    /* 5 Balanced */ "Uravnoteženo",
    /* 6 Balanced-H */ "Uravnoteženo (H)",
    /* 7 Balanced-L */ "Uravnoteženo (L)",
    /* 8 Cluster %d */ "Gruča %d",
    /* 9 Colors */ "Barve",
    /* 10 Columns */ "Stolpci",
    /* 11 Core %d */ "Jedro %d",
    /* 12 Dark */ "Temna",
    /* 13 Developed by */ "Razvil",
    /* 14 Disclaimer */ "Izjava o omejitvi odgovornosti",
    /* 15 Efficiency */ "Učinkovitost",
    /* 16 Gear */ "Zobnik",
    /* 17 Horizontal */ "Vodoravno",
    /* 18 Language */ "Jezik",
    /* 19 Launch at Login */ "Zaženi ob prijavi",
    /* 20 Light */ "Svetla",
    /* 21 Orientation */ "Usmerjenost",
    /* 22 Panels */ "Plošče",
    /* 23 Performance */ "Zmogljivost",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Ponastavi barve",
    /* 26 Settings */ "Nastavitve",
    /* 27 Super */ "Super",
    /* 28 Text */ "Besedilo",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Ta programska oprema je na voljo »takšna, kot je«, brez "
    "kakršnega koli jamstva, izrecnega ali implicitnega. Uporaba je "
    "na lastno odgovornost. Avtor ne odgovarja za nobeno škodo, ki bi "
    "nastala zaradi uporabe te programske opreme.",
    /* 31 Throttle */ "Upočasnitev",
    /* 32 Total */ "Skupaj",
    /* 33 Vertical */ "Navpično",
};

inline constexpr const char* VALUES_sr[] = {
    /* 0 %d Cores */ "Језгра: %d",
    /* 1 %d Cores / %d Threads */ "Језгра: %d / Нити: %d",
    /* 2 Apply */ "Примени",
    /* 3 Automatic */ "Аутоматски",
    /* 4 Background */ "Позадина",
    /* 5 Balanced */ "Уравнотежено",
    /* 6 Balanced-H */ "Уравнотежено (H)",
    /* 7 Balanced-L */ "Уравнотежено (L)",
    /* 8 Cluster %d */ "Кластер %d",
    /* 9 Colors */ "Боје",
    /* 10 Columns */ "Колоне",
    /* 11 Core %d */ "Језгро %d",
    /* 12 Dark */ "Тамна",
    /* 13 Developed by */ "Развио",
    /* 14 Disclaimer */ "Одрицање одговорности",
    /* 15 Efficiency */ "Ефикасност",
    /* 16 Gear */ "Зупчаник",
    /* 17 Horizontal */ "Водоравно",
    /* 18 Language */ "Језик",
    /* 19 Launch at Login */ "Покрени при пријављивању",
    /* 20 Light */ "Светла",
    /* 21 Orientation */ "Усмерење",
    /* 22 Panels */ "Панели",
    /* 23 Performance */ "Перформансе",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Врати подразумеване боје",
    /* 26 Settings */ "Подешавања",
    /* 27 Super */ "Супер",
    /* 28 Text */ "Текст",
    /* 29 Theme */ "Тема",
    /* 30 disclaimer */
    "Овај софтвер се пружа „такав какав јесте“, без икакве гаранције, "
    "изричите или подразумеване. Користите га на сопствену "
    "одговорност. Аутор не сноси одговорност ни за какву штету која "
    "настане услед употребе овог софтвера.",
    /* 31 Throttle */ "Успоравање",
    /* 32 Total */ "Укупно",
    /* 33 Vertical */ "Усправно",
};

inline constexpr const char* VALUES_sv[] = {
    /* 0 %d Cores */ "%d kärnor",
    /* 1 %d Cores / %d Threads */ "%d kärnor / %d trådar",
    /* 2 Apply */ "Verkställ",
    /* 3 Automatic */ "Automatiskt",
    /* 4 Background */ "Bakgrund",
    /* 5 Balanced */ "Balanserad",
    /* 6 Balanced-H */ "Balanserad (H)",
    /* 7 Balanced-L */ "Balanserad (L)",
    /* 8 Cluster %d */ "Kluster %d",
    /* 9 Colors */ "Färger",
    /* 10 Columns */ "Kolumner",
    /* 11 Core %d */ "Kärna %d",
    /* 12 Dark */ "Mörkt",
    /* 13 Developed by */ "Utvecklad av",
    /* 14 Disclaimer */ "Ansvarsfriskrivning",
    /* 15 Efficiency */ "Effektivitet",
    /* 16 Gear */ "Kugghjul",
    /* 17 Horizontal */ "Horisontell",
    /* 18 Language */ "Språk",
    /* 19 Launch at Login */ "Starta vid inloggning",
    /* 20 Light */ "Ljust",
    /* 21 Orientation */ "Orientering",
    /* 22 Panels */ "Paneler",
    /* 23 Performance */ "Prestanda",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Återställ färger",
    /* 26 Settings */ "Inställningar",
    /* 27 Super */ "Super",
    /* 28 Text */ "Text",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Denna programvara tillhandahålls ”i befintligt skick”, utan "
    "garantier av något slag, vare sig uttryckliga eller "
    "underförstådda. Användning sker på egen risk. Upphovsmannen "
    "ansvarar inte för några skador som uppstår till följd av "
    "användningen av denna programvara.",
    /* 31 Throttle */ "Strypning",
    /* 32 Total */ "Totalt",
    /* 33 Vertical */ "Vertikal",
};

inline constexpr const char* VALUES_sw[] = {
    /* 0 %d Cores */ "Viini %d",
    /* 1 %d Cores / %d Threads */ "Viini %d / Nyuzi %d",
    /* 2 Apply */ "Tekeleza",
    /* 3 Automatic */ "Otomatiki",
    /* 4 Background */ "Mandharinyuma",
    /* 5 Balanced */ "Iliyosawazishwa",
    /* 6 Balanced-H */ "Iliyosawazishwa (H)",
    /* 7 Balanced-L */ "Iliyosawazishwa (L)",
    /* 8 Cluster %d */ "Kundi %d",
    /* 9 Colors */ "Rangi",
    /* 10 Columns */ "Safu wima",
    /* 11 Core %d */ "Kiini %d",
    /* 12 Dark */ "Giza",
    /* 13 Developed by */ "Imetengenezwa na",
    /* 14 Disclaimer */ "Kanusho",
    /* 15 Efficiency */ "Ufanisi",
    /* 16 Gear */ "Gia",
    /* 17 Horizontal */ "Mlalo",
    /* 18 Language */ "Lugha",
    /* 19 Launch at Login */ "Anzisha wakati wa kuingia",
    /* 20 Light */ "Mwanga",
    /* 21 Orientation */ "Mwelekeo",
    /* 22 Panels */ "Paneli",
    /* 23 Performance */ "Utendaji",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Weka upya rangi",
    /* 26 Settings */ "Mipangilio",
    /* 27 Super */ "Super",
    /* 28 Text */ "Maandishi",
    /* 29 Theme */ "Mandhari",
    /* 30 disclaimer */
    "Programu hii inatolewa “kama ilivyo”, bila dhamana ya aina "
    "yoyote, iwe ya wazi au ya kudokezwa. Tumia kwa hatari yako "
    "mwenyewe. Mwandishi hatawajibika kwa uharibifu wowote "
    "utakaotokana na matumizi ya programu hii.",
    /* 31 Throttle */ "Kupunguza kasi",
    /* 32 Total */ "Jumla",
    /* 33 Vertical */ "Wima",
};

inline constexpr const char* VALUES_th[] = {
    /* 0 %d Cores */ "%d คอร์",
    /* 1 %d Cores / %d Threads */ "%d คอร์ / %d เธรด",
    /* 2 Apply */ "นำไปใช้",
    /* 3 Automatic */ "อัตโนมัติ",
    /* 4 Background */ "พื้นหลัง",
    /* 5 Balanced */ "สมดุล",
    /* 6 Balanced-H */ "สมดุล (H)",
    /* 7 Balanced-L */ "สมดุล (L)",
    /* 8 Cluster %d */ "คลัสเตอร์ %d",
    /* 9 Colors */ "สี",
    /* 10 Columns */ "คอลัมน์",
    /* 11 Core %d */ "คอร์ %d",
    /* 12 Dark */ "มืด",
    /* 13 Developed by */ "พัฒนาโดย",
    /* 14 Disclaimer */ "ข้อจำกัดความรับผิดชอบ",
    /* 15 Efficiency */ "ประหยัดพลังงาน",
    /* 16 Gear */ "เฟือง",
    /* 17 Horizontal */ "แนวนอน",
    /* 18 Language */ "ภาษา",
    /* 19 Launch at Login */ "เปิดเมื่อเข้าสู่ระบบ",
    /* 20 Light */ "สว่าง",
    /* 21 Orientation */ "การวางแนว",
    /* 22 Panels */ "แผง",
    /* 23 Performance */ "ประสิทธิภาพสูง",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "รีเซ็ตสี",
    /* 26 Settings */ "การตั้งค่า",
    /* 27 Super */ "ซูเปอร์",
    /* 28 Text */ "ข้อความ",
    /* 29 Theme */ "ธีม",
    /* 30 disclaimer */
    "ซอฟต์แวร์นี้ให้มา “ตามสภาพ” โดยไม่มีการรับประกันใด ๆ "
    "ทั้งโดยชัดแจ้งหรือโดยนัย "
    "ผู้ใช้ต้องยอมรับความเสี่ยงในการใช้งานเอง "
    "ผู้พัฒนาจะไม่รับผิดชอบต่อความเสียหายใด ๆ "
    "ที่เกิดจากการใช้ซอฟต์แวร์นี้",
    /* 31 Throttle */ "ลดความเร็ว",
    /* 32 Total */ "รวม",
    /* 33 Vertical */ "แนวตั้ง",
};

inline constexpr const char* VALUES_tl[] = {
    /* 0 %d Cores */ "%d na core",
    /* 1 %d Cores / %d Threads */ "%d na core / %d na thread",
    /* 2 Apply */ "Ilapat",
    /* 3 Automatic */ "Awtomatiko",
    /* 4 Background */ "Background",
    /* 5 Balanced */ "Balanse",
    /* 6 Balanced-H */ "Balanse (H)",
    /* 7 Balanced-L */ "Balanse (L)",
    /* 8 Cluster %d */ "Cluster %d",
    /* 9 Colors */ "Mga Kulay",
    /* 10 Columns */ "Mga Column",
    /* 11 Core %d */ "Core %d",
    /* 12 Dark */ "Madilim",
    /* 13 Developed by */ "Binuo ni",
    /* 14 Disclaimer */ "Pagtatatwa",
    /* 15 Efficiency */ "Kahusayan",
    /* 16 Gear */ "Gear",
    /* 17 Horizontal */ "Pahalang",
    /* 18 Language */ "Wika",
    /* 19 Launch at Login */ "Ilunsad sa Pag-log in",
    /* 20 Light */ "Maliwanag",
    /* 21 Orientation */ "Oryentasyon",
    /* 22 Panels */ "Mga Panel",
    /* 23 Performance */ "Pagganap",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "I-reset ang mga kulay",
    /* 26 Settings */ "Mga Setting",
    /* 27 Super */ "Super",
    /* 28 Text */ "Teksto",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Ang software na ito ay ibinibigay “nang ganito”, nang walang "
    "anumang uri ng warranty, hayag man o ipinahihiwatig. Gamitin sa "
    "sarili mong panganib. Hindi mananagot ang may-akda sa anumang "
    "pinsalang magmumula sa paggamit ng software na ito.",
    /* 31 Throttle */ "Throttling",
    /* 32 Total */ "Kabuuan",
    /* 33 Vertical */ "Patayo",
};

inline constexpr const char* VALUES_tr[] = {
    /* 0 %d Cores */ "%d Çekirdek",
    /* 1 %d Cores / %d Threads */ "%d Çekirdek / %d İş Parçacığı",
    /* 2 Apply */ "Uygula",
    /* 3 Automatic */ "Otomatik",
    /* 4 Background */ "Arka plan",
    /* 5 Balanced */ "Dengeli",
    /* 6 Balanced-H */ "Dengeli (H)",
    /* 7 Balanced-L */ "Dengeli (L)",
    /* 8 Cluster %d */ "Küme %d",
    /* 9 Colors */ "Renkler",
    /* 10 Columns */ "Sütunlar",
    /* 11 Core %d */ "Çekirdek %d",
    /* 12 Dark */ "Koyu",
    /* 13 Developed by */ "Geliştiren",
    /* 14 Disclaimer */ "Sorumluluk reddi",
    /* 15 Efficiency */ "Verimlilik",
    /* 16 Gear */ "Dişli",
    /* 17 Horizontal */ "Yatay",
    /* 18 Language */ "Dil",
    /* 19 Launch at Login */ "Oturum açılınca başlat",
    /* 20 Light */ "Açık",
    /* 21 Orientation */ "Yönlendirme",
    /* 22 Panels */ "Paneller",
    /* 23 Performance */ "Performans",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Renkleri sıfırla",
    /* 26 Settings */ "Ayarlar",
    /* 27 Super */ "Süper",
    /* 28 Text */ "Metin",
    /* 29 Theme */ "Tema",
    /* 30 disclaimer */
    "Bu yazılım, açık ya da örtük hiçbir garanti verilmeksizin "
    "“olduğu gibi” sunulmaktadır. Kullanım riski size aittir. Yazar, "
    "bu yazılımın kullanımından doğabilecek hiçbir zarardan sorumlu "
    "tutulamaz.",
    /* 31 Throttle */ "Kısılma",
    /* 32 Total */ "Toplam",
    /* 33 Vertical */ "Dikey",
};

inline constexpr const char* VALUES_uk[] = {
    /* 0 %d Cores */ "Ядер: %d",
    /* 1 %d Cores / %d Threads */ "Ядер: %d / Потоків: %d",
    /* 2 Apply */ "Застосувати",
    /* 3 Automatic */ "Автоматично",
    /* 4 Background */ "Тло",
    /* 5 Balanced */ "Збалансоване",
    /* 6 Balanced-H */ "Збалансоване (H)",
    /* 7 Balanced-L */ "Збалансоване (L)",
    /* 8 Cluster %d */ "Кластер %d",
    /* 9 Colors */ "Кольори",
    /* 10 Columns */ "Стовпці",
    /* 11 Core %d */ "Ядро %d",
    /* 12 Dark */ "Темна",
    /* 13 Developed by */ "Розробник",
    /* 14 Disclaimer */ "Відмова від відповідальності",
    /* 15 Efficiency */ "Ефективність",
    /* 16 Gear */ "Шестерня",
    /* 17 Horizontal */ "Горизонтально",
    /* 18 Language */ "Мова",
    /* 19 Launch at Login */ "Запускати під час входу",
    /* 20 Light */ "Світла",
    /* 21 Orientation */ "Орієнтація",
    /* 22 Panels */ "Панелі",
    /* 23 Performance */ "Продуктивність",
    /* 24 RAM */ "ОЗП",
    /* 25 Reset colors */ "Скинути кольори",
    /* 26 Settings */ "Налаштування",
    /* 27 Super */ "Супер",
    /* 28 Text */ "Текст",
    /* 29 Theme */ "Тема",
    /* 30 disclaimer */
    "Це програмне забезпечення надається «як є», без будь-яких "
    "гарантій, явних чи неявних. Використовуйте його на власний "
    "ризик. Автор не несе відповідальності за будь-які збитки, що "
    "виникли внаслідок використання цього програмного забезпечення.",
    /* 31 Throttle */ "Тротлінг",
    /* 32 Total */ "Загалом",
    /* 33 Vertical */ "Вертикально",
};

inline constexpr const char* VALUES_ur[] = {
    /* 0 %d Cores */ "%d کور",
    /* 1 %d Cores / %d Threads */ "%d کور / %d تھریڈ",
    /* 2 Apply */ "لاگو کریں",
    /* 3 Automatic */ "خودکار",
    /* 4 Background */ "پس منظر",
    /* 5 Balanced */ "متوازن",
    /* 6 Balanced-H */ "متوازن (H)",
    /* 7 Balanced-L */ "متوازن (L)",
    /* 8 Cluster %d */ "کلسٹر %d",
    /* 9 Colors */ "رنگ",
    /* 10 Columns */ "کالمز",
    /* 11 Core %d */ "کور %d",
    /* 12 Dark */ "تاریک",
    /* 13 Developed by */ "تیار کنندہ",
    /* 14 Disclaimer */ "اعلانِ دستبرداری",
    /* 15 Efficiency */ "کارآمدی",
    /* 16 Gear */ "گیئر",
    /* 17 Horizontal */ "افقی",
    /* 18 Language */ "زبان",
    /* 19 Launch at Login */ "لاگ ان پر شروع کریں",
    /* 20 Light */ "روشن",
    /* 21 Orientation */ "سمت بندی",
    /* 22 Panels */ "پینلز",
    /* 23 Performance */ "کارکردگی",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "رنگ ری سیٹ کریں",
    /* 26 Settings */ "ترتیبات",
    /* 27 Super */ "سپر",
    /* 28 Text */ "متن",
    /* 29 Theme */ "تھیم",
    /* 30 disclaimer */
    "یہ سافٹ ویئر ”جیسا ہے“ کی بنیاد پر فراہم کیا جاتا ہے، کسی بھی "
    "قسم کی ضمانت کے بغیر، خواہ صریح ہو یا مضمر۔ اسے اپنی ذمہ داری پر "
    "استعمال کریں۔ مصنف اس سافٹ ویئر کے استعمال سے ہونے والے کسی بھی "
    "نقصان کا ذمہ دار نہیں ہوگا۔",
    /* 31 Throttle */ "تھروٹلنگ",
    /* 32 Total */ "کل",
    /* 33 Vertical */ "عمودی",
};

inline constexpr const char* VALUES_vi[] = {
    /* 0 %d Cores */ "%d nhân",
    /* 1 %d Cores / %d Threads */ "%d nhân / %d luồng",
    /* 2 Apply */ "Áp dụng",
    /* 3 Automatic */ "Tự động",
    /* 4 Background */ "Nền",
    /* 5 Balanced */ "Cân bằng",
    /* 6 Balanced-H */ "Cân bằng (H)",
    /* 7 Balanced-L */ "Cân bằng (L)",
    /* 8 Cluster %d */ "Cụm %d",
    /* 9 Colors */ "Màu sắc",
    /* 10 Columns */ "Cột",
    /* 11 Core %d */ "Nhân %d",
    /* 12 Dark */ "Tối",
    /* 13 Developed by */ "Phát triển bởi",
    /* 14 Disclaimer */ "Miễn trừ trách nhiệm",
    /* 15 Efficiency */ "Tiết kiệm điện",
    /* 16 Gear */ "Bánh răng",
    /* 17 Horizontal */ "Ngang",
    /* 18 Language */ "Ngôn ngữ",
    /* 19 Launch at Login */ "Khởi chạy khi đăng nhập",
    /* 20 Light */ "Sáng",
    /* 21 Orientation */ "Hướng",
    /* 22 Panels */ "Khung",
    /* 23 Performance */ "Hiệu năng",
    /* 24 RAM */ "RAM",
    /* 25 Reset colors */ "Đặt lại màu",
    /* 26 Settings */ "Cài đặt",
    /* 27 Super */ "Super",
    /* 28 Text */ "Chữ",
    /* 29 Theme */ "Chủ đề",
    /* 30 disclaimer */
    "Phần mềm này được cung cấp “nguyên trạng”, không kèm theo bất kỳ "
    "bảo đảm nào, dù rõ ràng hay ngụ ý. Bạn tự chịu rủi ro khi sử "
    "dụng. Tác giả không chịu trách nhiệm về bất kỳ thiệt hại nào "
    "phát sinh từ việc sử dụng phần mềm này.",
    /* 31 Throttle */ "Giảm xung",
    /* 32 Total */ "Tổng",
    /* 33 Vertical */ "Dọc",
};

inline constexpr const char* VALUES_zh[] = {
    /* 0 %d Cores */ "%d 核",
    /* 1 %d Cores / %d Threads */ "%d 核 / %d 线程",
    /* 2 Apply */ "应用",
    /* 3 Automatic */ "自动",
    /* 4 Background */ "背景",
    /* 5 Balanced */ "均衡",
    /* 6 Balanced-H */ "均衡 (H)",
    /* 7 Balanced-L */ "均衡 (L)",
    /* 8 Cluster %d */ "集群 %d",
    /* 9 Colors */ "颜色",
    /* 10 Columns */ "列数",
    /* 11 Core %d */ "核心 %d",
    /* 12 Dark */ "深色",
    /* 13 Developed by */ "开发者",
    /* 14 Disclaimer */ "免责声明",
    /* 15 Efficiency */ "能效",
    /* 16 Gear */ "齿轮",
    /* 17 Horizontal */ "水平",
    /* 18 Language */ "语言",
    /* 19 Launch at Login */ "登录时启动",
    /* 20 Light */ "浅色",
    /* 21 Orientation */ "方向",
    /* 22 Panels */ "面板",
    /* 23 Performance */ "性能",
    /* 24 RAM */ "内存",
    /* 25 Reset colors */ "重置颜色",
    /* 26 Settings */ "设置",
    /* 27 Super */ "超级",
    /* 28 Text */ "文字",
    /* 29 Theme */ "主题",
    /* 30 disclaimer */
    ("本软件按“原样”提供，不附带任何明示或暗示的担保。使用风险由您自行承担。"
     "对于因使用本软件而产生的任何损害，作者概不负责。"),
    /* 31 Throttle */ "降频",
    /* 32 Total */ "总计",
    /* 33 Vertical */ "垂直",
};

inline constexpr const char* VALUES_zh_TW[] = {
    /* 0 %d Cores */ "%d 核",
    /* 1 %d Cores / %d Threads */ "%d 核 / %d 執行緒",
    /* 2 Apply */ "套用",
    /* 3 Automatic */ "自動",
    /* 4 Background */ "背景",
    /* 5 Balanced */ "平衡",
    /* 6 Balanced-H */ "平衡 (H)",
    /* 7 Balanced-L */ "平衡 (L)",
    /* 8 Cluster %d */ "叢集 %d",
    /* 9 Colors */ "色彩",
    /* 10 Columns */ "欄數",
    /* 11 Core %d */ "核心 %d",
    /* 12 Dark */ "深色",
    /* 13 Developed by */ "開發者",
    /* 14 Disclaimer */ "免責聲明",
    /* 15 Efficiency */ "效率",
    /* 16 Gear */ "齒輪",
    /* 17 Horizontal */ "水平",
    /* 18 Language */ "語言",
    /* 19 Launch at Login */ "登入時啟動",
    /* 20 Light */ "淺色",
    /* 21 Orientation */ "方向",
    /* 22 Panels */ "面板",
    /* 23 Performance */ "效能",
    /* 24 RAM */ "記憶體",
    /* 25 Reset colors */ "重設色彩",
    /* 26 Settings */ "設定",
    /* 27 Super */ "超級",
    /* 28 Text */ "文字",
    /* 29 Theme */ "主題",
    /* 30 disclaimer */
    ("本軟體依「現狀」提供，不附帶任何明示或默示的擔保。使用風險由您自行承擔。"
     "對於因使用本軟體而產生的任何損害，作者概不負責。"),
    /* 31 Throttle */ "降頻",
    /* 32 Total */ "總計",
    /* 33 Vertical */ "垂直",
};

// Alphabetical by code; a row's position is the language index.
inline constexpr LangEntry LANGS[] = {
    {"ar", "العربية", true, VALUES_ar},           // 0
    {"bg", "Български", false, VALUES_bg},        // 1
    {"bn", "বাংলা", false, VALUES_bn},            // 2
    {"ca", "Català", false, VALUES_ca},           // 3
    {"cs", "Čeština", false, VALUES_cs},          // 4
    {"da", "Dansk", false, VALUES_da},            // 5
    {"de", "Deutsch", false, VALUES_de},          // 6
    {"el", "Ελληνικά", false, VALUES_el},         // 7
    {"en", "English", false, VALUES_en},          // 8
    {"es", "Español", false, VALUES_es},          // 9
    {"fa", "فارسی", true, VALUES_fa},             // 10
    {"fi", "Suomi", false, VALUES_fi},            // 11
    {"fr", "Français", false, VALUES_fr},         // 12
    {"he", "עברית", true, VALUES_he},             // 13
    {"hi", "हिन्दी", false, VALUES_hi},            // 14
    {"hr", "Hrvatski", false, VALUES_hr},         // 15
    {"hu", "Magyar", false, VALUES_hu},           // 16
    {"id", "Bahasa Indonesia", false, VALUES_id}, // 17
    {"it", "Italiano", false, VALUES_it},         // 18
    {"ja", "日本語", false, VALUES_ja},           // 19
    {"ko", "한국어", false, VALUES_ko},           // 20
    {"lt", "Lietuvių", false, VALUES_lt},         // 21
    {"lv", "Latviešu", false, VALUES_lv},         // 22
    {"ms", "Bahasa Melayu", false, VALUES_ms},    // 23
    {"nb", "Norsk bokmål", false, VALUES_nb},     // 24
    {"ne", "नेपाली", false, VALUES_ne},            // 25
    {"nl", "Nederlands", false, VALUES_nl},       // 26
    {"pl", "Polski", false, VALUES_pl},           // 27
    {"pt", "Português", false, VALUES_pt},        // 28
    {"ro", "Română", false, VALUES_ro},           // 29
    {"ru", "Русский", false, VALUES_ru},          // 30
    {"sk", "Slovenčina", false, VALUES_sk},       // 31
    {"sl", "Slovenščina", false, VALUES_sl},      // 32
    {"sr", "Српски", false, VALUES_sr},           // 33
    {"sv", "Svenska", false, VALUES_sv},          // 34
    {"sw", "Kiswahili", false, VALUES_sw},        // 35
    {"th", "ไทย", false, VALUES_th},              // 36
    {"tl", "Tagalog", false, VALUES_tl},          // 37
    {"tr", "Türkçe", false, VALUES_tr},           // 38
    {"uk", "Українська", false, VALUES_uk},       // 39
    {"ur", "اردو", true, VALUES_ur},              // 40
    {"vi", "Tiếng Việt", false, VALUES_vi},       // 41
    {"zh", "中文", false, VALUES_zh},             // 42
    {"zh_TW", "繁體中文", false, VALUES_zh_TW},   // 43
};

inline constexpr int LANG_COUNT = sizeof(LANGS) / sizeof(LANGS[0]);

} // namespace i18n_data
