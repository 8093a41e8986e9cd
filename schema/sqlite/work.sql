-- placeholder, replaced by the full schema
CREATE TABLE Tage (Tagnr INTEGER PRIMARY KEY, Tag TEXT COLLATE NOCASE);
