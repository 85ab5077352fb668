<?xml version="1.0"?>
<!-- A slave profile whose object list holds no object. -->
<ISO15745ProfileContainer>
	<ISO15745Profile>
		<ProfileHeader><ProfileIdentification>CAN Comm Net Profile</ProfileIdentification></ProfileHeader>
		<ProfileBody fileName="empty.xdc" fileCreator="Nobody" fileCreationDate="2020-01-01" fileVersion="1">
			<ApplicationLayers communicationEntityType="slave">
				<CANopenObjectList>
					<!-- no object -->
				</CANopenObjectList>
			</ApplicationLayers>
		</ProfileBody>
	</ISO15745Profile>
</ISO15745ProfileContainer>
